#!/usr/bin/env bash
# The window and the terminal hosts are modules the program opens only for a run of their
# own, from their place beside the program's real file: never from the current folder, the
# environment or argv[0]. A module that is missing or not the program's gives one line on
# stderr and status 1; a run maps the libraries of its own host alone, a headless run none.
#   host_modules.sh KORVANE TERMINAL_MODULE WINDOW_MODULE
set -uo pipefail
korvane=$(realpath "$1")
declare -A module=([terminal]=$(realpath "$2") [window]=$(realpath "$3"))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# What each host's module brings, as extended regular expressions over library paths.
window_libraries='libSDL2|libX11|libxcb|libwayland|libpulse|libasound|korvane-window'
terminal_libraries='libchafa|libglib|libtinfo|libpcre2|korvane-terminal'

# The program itself needs neither, directly or through another library.
needed=$(readelf -d "$korvane" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -Eq "$window_libraries|$terminal_libraries" <<<"$needed"; then
  fail "the program links a host's libraries: $(echo $needed)"
fi
# The list taken whole: grep -q leaving early would kill ldd, and pipefail hide the match.
if grep -Eq "$window_libraries|$terminal_libraries" <<<"$(ldd "$korvane")"; then
  fail "the program loads a host's libraries at start: $(ldd "$korvane" | awk '{ print $1 }' | grep -E "$window_libraries|$terminal_libraries" | tr '\n' ' ')"
fi

# Every library a run maps, by the dynamic loader's own account (dlopen included).
cat >"$work/game.keys" <<'KEYS'
Space "2" "9" Enter "12" Enter "2" Right Right Enter Q
KEYS
(cd "$work" && "$korvane" --display headless --keys game.keys --record game.rec >/dev/null 2>&1) ||
  fail "the headless run that makes a recording failed"
# run | what must not be mapped | the command's arguments
runs=(
  "version|$window_libraries|$terminal_libraries|--version"
  "help|$window_libraries|$terminal_libraries|--help"
  "headless keys|$window_libraries|$terminal_libraries|--display headless --keys game.keys --screenshot last.png"
  "headless recording|$window_libraries|$terminal_libraries|--display headless --keys game.keys --record again.rec"
  "headless replay|$window_libraries|$terminal_libraries|--display headless --replay game.rec"
  "replay to keys|$window_libraries|$terminal_libraries|--replay game.rec --to-keys"
  "terminal|$window_libraries|--display terminal"
  "window|$terminal_libraries|--display window"
)
for row in "${runs[@]}"; do
  IFS='|' read -r name rest <<<"$row"
  arguments=${rest##*|} unwanted=${rest%|*}
  rm -f "$work"/ld.*
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" \
    "$korvane" $arguments </dev/null >/dev/null 2>&1)
  mapped=$(cat "$work"/ld.* 2>/dev/null | sed -n 's/.*calling init: //p')
  [ -n "$mapped" ] || fail "$name: the loader reported nothing (LD_DEBUG)"
  if grep -Eq "$unwanted" <<<"$mapped"; then
    fail "$name maps $(grep -E "$unwanted" <<<"$mapped" | xargs -n1 basename | tr '\n' ' ')"
  fi
done

# A program (copied or linked) in a folder of its own, with what the case puts at the module's place.
setup() {  # case-name host how-the-program-gets-there module-content
  local dir="$work/$1/bin" relative
  relative=$(realpath --relative-to="$(dirname "$korvane")" "${module[$2]}")
  mkdir -p "$dir" "$work/$1/$(dirname "${relative#../}")"
  case $3 in
    copy) cp "$korvane" "$dir/korvane" ;;
    link) ln -s "$korvane" "$dir/korvane" ;;
  esac
  local place="$dir/$relative"
  case $4 in
    none) ;;
    text) echo "not a shared object" >"$place" ;;
    other) cp "$(realpath "$(ldd "$korvane" | awk '$1 ~ /^libz\.so/ { print $3 }')")" "$place" ;;
  esac
  echo "$dir/korvane"
}

# case | host | program | module | what stderr says, as an extended regular expression
cases=(
  "terminal-missing|terminal|copy|none|^korvane: cannot load the terminal host: .*korvane-terminal\.so: .*No such file"
  "terminal-not-an-object|terminal|copy|text|^korvane: cannot load the terminal host: .*korvane-terminal\.so: "
  "terminal-no-entry|terminal|copy|other|^korvane: cannot load the terminal host: .*korvane-terminal\.so has no korvane_terminal_host"
  "terminal-symlink-to-the-build|terminal|link|none|^korvane: .*needs a terminal"
  "window-missing|window|copy|none|^korvane: cannot load the window host: .*korvane-window\.so: .*No such file"
  "window-not-an-object|window|copy|text|^korvane: cannot load the window host: .*korvane-window\.so: "
  "window-no-entry|window|copy|other|^korvane: cannot load the window host: .*korvane-window\.so has no korvane_window_host"
  "window-symlink-to-the-build|window|link|none|^korvane: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name host how content expected <<<"$row"
  program=$(setup "$name" "$host" "$how" "$content")
  # The real module is offered where a path search would look: the current folder, the
  # library path, and the folder argv[0] names. None of them is used.
  ln -s "${module[$host]}" "$work/$name/korvane-$host.so"
  (cd "$work/$name" && env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH="$(dirname "${module[$host]}")" \
    "$program" --display "$host" </dev/null >"$work/$name.out" 2>"$work/$name.err")
  status=$?
  [ "$status" = 1 ] || fail "$name: status $status, not 1"
  [ "$(wc -l <"$work/$name.err")" = 1 ] || fail "$name: not one line on stderr: $(cat "$work/$name.err")"
  grep -Eq -- "$expected" "$work/$name.err" || fail "$name: stderr is '$(cat "$work/$name.err")'"
done
[ "$failures" = 0 ] || exit 1
echo ok
