#!/usr/bin/env bash
# Installs the build as a user and as a packager would, and checks what a desktop and a
# distribution expect to find: the files, their validators, the manual page, the package.
#
#   check-install.sh tree|package BUILD_DIR APP_ID
set -euo pipefail
mode=$1 build=$(cd "$2" && pwd) id=$3
scratch=$(mktemp -d)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The tmux server of the terminal runs has its socket in the scratch folder, which no other
# run shares; whatever a failure leaves, the server and its panes' processes end with the script.
# shellcheck source=../hosts/terminal/harness.sh
. "$(dirname "$0")/../hosts/terminal/harness.sh"
harness_in "$scratch"
trap 'stop_server; rm -rf "$scratch"' EXIT
step() { echo "-- $*"; }

icon_sizes=(16 32 48 128 256)

# Every file the install puts down, relative to the prefix, given where the program goes.
expected_files() {
  local bindir=$1
  echo "$bindir/korvane"
  echo "$(moduledir_of_build)/korvane-terminal.so"
  echo "$(moduledir_of_build)/korvane-window.so"
  echo "share/applications/$id.desktop"
  echo "share/metainfo/$id.metainfo.xml"
  echo "share/man/man6/korvane.6.gz"
  echo "share/doc/korvane/copyright"
  echo "share/doc/korvane/changelog.Debian.gz"
  echo "share/lintian/overrides/korvane"
  for n in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${n}x${n}/apps/$id.png"; done
}

# Width and height from a PNG's header, or nothing when the file is no PNG.
png_size() {
  local signature
  signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || return 0
  local w h
  w=$(od -An -tu4 --endian=big -j16 -N4 "$1" | tr -d ' ')
  h=$(od -An -tu4 --endian=big -j20 -N4 "$1" | tr -d ' ')
  echo "${w}x${h}"
}

check_same_files() {  # what: expected-list actual-list
  if ! diff -u "$2" "$3" >"$scratch/diff"; then
    fail "$1 differs from what is expected:"
    cat "$scratch/diff" >&2
  fi
}

bindir_of_build() {
  if grep -q '^KORVANE_GAMES_DIR:BOOL=ON' "$build/CMakeCache.txt"; then echo games; else echo bin; fi
}

moduledir_of_build() { sed -n 's/^KORVANE_INSTALL_MODULEDIR:[A-Z]*=//p' "$build/CMakeCache.txt"; }

# The installed program in a terminal (a detached tmux session): it opens the terminal host's
# module from its installed place, shows the title and takes a key.
check_terminal_run() {
  local bin=$1
  if ! command -v tmux >/dev/null; then
    fail "tmux is not installed"
    return
  fi
  printf '%s\n' "\"$bin\" --display terminal 2>\"$scratch/terminal.err\"" "exec cat >/dev/null" >"$scratch/terminal.sh"
  tm -f /dev/null new-session -d -s t -x 100 -y 40 "bash --noprofile --norc $scratch/terminal.sh"
  if ! within_deadline pane_has t "Press any key to continue"; then
    fail "the installed program shows no title in a terminal: $(cat "$scratch/terminal.err"); the pane: $(pane t)"
  else
    tm send-keys -t t Space
    within_deadline pane_has t "Select Video Type" ||
      fail "the installed program in a terminal does not take keys; the pane: $(pane t)"
  fi
  # The hangup ends the program and the shell's sleep with the server.
  stop_server
}

# The installed program opens the window host's module from its installed place (without a
# display the window then says so), and a headless run maps neither SDL nor Xlib.
check_window_module() {
  local bin=$1 status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$bin" --display window 2>"$scratch/window.err" || status=$?
  [ "$status" = 1 ] && grep -q "^korvane: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set" "$scratch/window.err" ||
    fail "the installed program does not open its window module: status $status, $(cat "$scratch/window.err")"
  rm -f "$scratch"/ld.*
  env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/ld" "$bin" --version >/dev/null 2>&1 ||
    fail "the installed program's --version failed"
  if cat "$scratch"/ld.* | grep -E 'calling init: .*(libSDL2|libX11|korvane-window)' >"$scratch/mapped"; then
    fail "the installed program's --version maps the window's libraries: $(cat "$scratch/mapped")"
  fi
}

check_icons() {
  local prefix=$1 base16 base32
  for n in "${icon_sizes[@]}"; do
    local icon="$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png"
    [ -f "$icon" ] || continue
    [ "$(png_size "$icon")" = "${n}x${n}" ] || fail "$icon is $(png_size "$icon"), not ${n}x${n}"
    # Enlarged pixels, not smoothed ones: exactly the board, the grid and the two discs.
    local colours
    colours=$(convert "$icon" -unique-colors -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | sort | tr '\n' ' ')
    [ "$colours" = "#5555FF #AAAAAA #FF5555 #FFFFFF " ] || fail "${n}x${n} icon has colours $colours"
  done
  # Each icon is its drawing enlarged by a whole number: sampling it down gives the drawing.
  base16="$prefix/share/icons/hicolor/16x16/apps/$id.png"
  base32="$prefix/share/icons/hicolor/32x32/apps/$id.png"
  for pair in 48:"$base16" 128:"$base32" 256:"$base32"; do
    local n=${pair%%:*} base=${pair#*:} differing
    local icon="$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png"
    [ -f "$icon" ] && [ -f "$base" ] || continue
    local small
    small=$(png_size "$base")
    convert "$icon" -sample "$small" "$scratch/sampled.png"
    differing=$(compare -metric AE "$scratch/sampled.png" "$base" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "${n}x${n} icon is not the $small one enlarged ($differing pixels differ)"
    # And each block of n/small pixels is one colour: up-sampling the drawing gives the icon.
    convert "$base" -sample "${n}x${n}" "$scratch/upsampled.png"
    differing=$(compare -metric AE "$scratch/upsampled.png" "$icon" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "${n}x${n} icon has blurred pixels ($differing differ from nearest neighbour)"
  done
}

check_desktop_entry() {
  local desktop=$1 bin=$2 out
  [ -f "$desktop" ] || return 0
  if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
    fail "desktop-file-validate: $out"
  fi
  field() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(field Icon)" = "$id" ] || fail "desktop entry's Icon is '$(field Icon)', not $id"
  # The window's class is the desktop id: that is how a dock ties the window to this entry.
  [ "$(field StartupWMClass)" = "$id" ] || fail "desktop entry's StartupWMClass is '$(field StartupWMClass)', not $id"
  [ "$(field Terminal)" = false ] || fail "desktop entry's Terminal is '$(field Terminal)'"
  [ "$(field Categories)" = "Game;BoardGame;" ] || fail "desktop entry's Categories are '$(field Categories)'"
  for key in Name GenericName Comment Keywords; do
    [ -n "$(field "$key")" ] || fail "desktop entry has no $key"
  done
  local exec
  exec=$(field Exec)
  [ "${exec%% *}" = "$(basename "$bin")" ] || fail "desktop entry runs '$exec', not the installed $(basename "$bin")"
}

check_metainfo() {
  local metainfo=$1 bin=$2 out
  [ -f "$metainfo" ] || return 0
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  if grep -q '^[EWI]:' <<<"$out"; then fail "appstreamcli validate has remarks: $out"; fi
  grep -q "<id>$id</id>" "$metainfo" || fail "metainfo's id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $id.desktop"
  grep -q "<binary>$(basename "$bin")</binary>" "$metainfo" || fail "metainfo does not provide the binary"
  # The newest release is the version the program reports.
  local released version
  released=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
  version=$("$bin" --version)
  [ "korvane $released" = "$version" ] || fail "metainfo's release $released, program's '$version'"
  # Every screenshot named there is made by the build, at the size stated.
  local shots=0
  while read -r width height url; do
    shots=$((shots + 1))
    local made="$build/data/screenshots/$(basename "$url")"
    if [ ! -f "$made" ]; then
      fail "screenshot $url is not made by the build ($made)"
    elif [ "$(png_size "$made")" != "${width}x${height}" ]; then
      fail "screenshot $made is $(png_size "$made"), metainfo says ${width}x${height}"
    fi
  done < <(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>.*|\1 \2 \3|p' "$metainfo")
  [ "$shots" -gt 0 ] || fail "metainfo has no screenshots"
}

check_man_page() {
  local page=$1 bin=$2 out
  [ -f "$page" ] || return 0
  out=$(man --warnings -l "$page" 2>&1 >"$scratch/man.txt") || fail "man -l failed: $out"
  [ -z "$out" ] || fail "man --warnings -l: $out"
  out=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "groff failed: $out"
  [ -z "$out" ] || fail "groff -ww: $out"
  grep -q '^NAME' "$scratch/man.txt" || fail "the manual page renders without a NAME section"
  # Every option the program knows is in the manual.
  local option count=0
  for option in $("$bin" --help | grep -o -- '--[a-z]*' | sort -u); do
    count=$((count + 1))
    grep -q -- "^ *$option\b" "$scratch/man.txt" || fail "the manual page does not describe $option"
  done
  [ "$count" -gt 0 ] || fail "korvane --help names no options"
}

check_tree() {
  local prefix="$scratch/prefix" bindir
  bindir=$(bindir_of_build)
  step "cmake --install into a scratch prefix"
  cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || {
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
    return
  }
  expected_files "$bindir" | sort >"$scratch/expected"
  (cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/installed"
  check_same_files "the installed tree" "$scratch/expected" "$scratch/installed"
  local bin="$prefix/$bindir/korvane"
  [ -x "$bin" ] || fail "$bin is not executable"
  step "icons"
  check_icons "$prefix"
  step "desktop entry"
  check_desktop_entry "$prefix/share/applications/$id.desktop" "$bin"
  step "metainfo"
  check_metainfo "$prefix/share/metainfo/$id.metainfo.xml" "$bin"
  step "manual page"
  check_man_page "$prefix/share/man/man6/korvane.6.gz" "$bin"
  step "the installed program in a terminal"
  check_terminal_run "$bin"
  step "the installed program's window module"
  check_window_module "$bin"
}

check_package() {
  step "cpack -G DEB"
  (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package") >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
    return
  }
  local debs=("$scratch"/package/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    fail "cpack made ${#debs[@]} packages: ${debs[*]}"
    return
  }
  local deb=${debs[0]}
  control() { dpkg-deb -f "$deb" "$1"; }
  [ "$(control Package)" = korvane ] || fail "package is '$(control Package)'"
  [ "$(control Section)" = games ] || fail "package's Section is '$(control Section)', not games"
  [ -n "$(control Maintainer)" ] || fail "package has no Maintainer"
  [ "$(control Description | wc -l)" -ge 2 ] || fail "package has no long description"
  if control Description | grep -q '.\{80\}'; then fail "package description has lines of 80 or more characters"; fi
  [ "$(basename "$deb")" = "$(control Package)_$(control Version)_$(control Architecture).deb" ] ||
    fail "package file $(basename "$deb") is not named as Debian names it"
  local depends
  depends=$(control Depends)
  echo "   Depends: $depends"
  for needed in libpng libsdl2 libc6; do
    grep -q "\b$needed" <<<"$depends" || fail "Depends has no $needed: $depends"
  done

  step "lintian"
  # Every error and warning fails the package; informational tags are shown.
  if command -v lintian >/dev/null; then
    local report
    # Its scratch files (mldbm-elf-*) go to the test's folder, not /tmp.
    mkdir -p "$scratch/lintian"
    report=$(TMPDIR="$scratch/lintian" lintian --no-cfg --fail-on none --display-info --tag-display-limit 0 "$deb" 2>&1 | { grep -v 'running with root privileges' || true; })
    [ -z "$report" ] || echo "$report" | sed 's/^/   /'
    if grep -q '^[EW]:' <<<"$report"; then fail "lintian reports errors or warnings"; fi
    # The hardening tags are only informational, but the package is built to have none.
    if grep -qE ': (hardening-|binary-has-unneeded-section)' <<<"$report"; then fail "lintian: not hardened or stripped"; fi
  else
    fail "lintian is not installed"
  fi

  step "README's list of dependencies"
  # The packages the README names are those dpkg-shlibdeps found for Depends.
  local readme listed found
  readme="$(dirname "$0")/../../README.md"
  listed=$(sed -n 's/^The package depends on: \(.*\)\.$/\1/p' "$readme" | tr -d '`' | tr ',' '\n' | sed 's/^ *//; s/ *$//' | sort)
  found=$(control Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort)
  [ -n "$listed" ] || fail "README has no line 'The package depends on: ...'"
  [ "$listed" = "$found" ] || fail "README lists $(echo $listed), dpkg-shlibdeps found $(echo $found)"

  step "dpkg -x into a scratch root"
  local root="$scratch/root" bindir
  dpkg -x "$deb" "$root"
  bindir=$(bindir_of_build)
  expected_files "$bindir" | sed 's|^|usr/|' | sort >"$scratch/expected"
  (cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/packaged"
  check_same_files "the package's files" "$scratch/expected" "$scratch/packaged"
  local bin="$root/usr/$bindir/korvane"
  [ -x "$bin" ] || {
    fail "the package has no $bindir/korvane"
    return
  }
  # Every shared library the program and its module need comes from a package in Depends.
  # (dpkg knows a library by the path its package ships, which a merged /usr may hide.)
  local modules="$root/usr/$(moduledir_of_build)"
  local soname path owner candidate object
  for object in "$bin" "$modules/korvane-terminal.so" "$modules/korvane-window.so"; do
    [ -f "$object" ] || continue
    for soname in $(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      # awk reads to the end: leaving early would kill ldd, and pipefail end the script.
      path=$(ldd "$object" | awk -v so="$soname" '!found && $1 == so && $2 == "=>" { print $3; found = 1 }')
      owner=
      for candidate in "$path" "/usr$path" "${path#/usr}" "$(readlink -f "$path")"; do
        [ -n "$owner" ] || owner=$({ dpkg -S "$candidate" 2>/dev/null || true; } | awk -F: 'NR == 1 { print $1 }')
      done
      [ -n "$owner" ] || {
        fail "no installed package has $soname (${path:-not found}), needed by $(basename "$object")"
        continue
      }
      grep -q "\b$owner\b" <<<"$depends" || fail "$soname comes from $owner, which Depends lacks: $depends"
    done
    if readelf -S "$object" | grep -q '\.debug_info'; then fail "the packaged $(basename "$object") is not stripped"; fi
  done

  step "the packaged program, headless"
  local run="$scratch/run"
  mkdir -p "$run/packaged" "$run/built"
  cat >"$run/game.keys" <<'KEYS'
# Title, VGA, colours 9 and 12, two players, a picture of the board, a move, quit.
Space "2" "9" Enter "12" Enter "2"
shot board.png
Right Right Enter
Q
KEYS
  local status=0
  (cd "$run/packaged" && "$bin" --display headless --keys ../game.keys --screenshot out.png) || status=$?
  [ "$status" -eq 0 ] || fail "the packaged program ended with status $status"
  [ "$(png_size "$run/packaged/out.png" 2>/dev/null)" = 640x400 ] ||
    fail "the last screen (text mode after Q) is not a 640x400 PNG"
  [ "$(png_size "$run/packaged/board.png" 2>/dev/null)" = 320x200 ] || fail "the board screenshot is not a 320x200 PNG"
  # The packaged program plays exactly as the one in the build tree.
  (cd "$run/built" && "$build/src/hosts/korvane" --display headless --keys ../game.keys --screenshot out.png) ||
    fail "the built program failed on the same script"
  cmp -s "$run/packaged/board.png" "$run/built/board.png" || fail "the packaged program drew another board"

  step "the packaged program in a terminal"
  check_terminal_run "$bin"
  step "the packaged program's window module"
  check_window_module "$bin"
}

case "$mode" in
  tree) check_tree ;;
  package) check_package ;;
  *)
    echo "usage: $0 tree|package BUILD_DIR APP_ID" >&2
    exit 2
    ;;
esac
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all $mode checks passed"
