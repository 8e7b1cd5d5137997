#!/usr/bin/env bash
# The terminal host is a module the program opens only for a terminal run, from its place
# beside the program's real file: never from the current folder, the environment or argv[0].
# A module that is missing or not the program's gives one line on stderr and status 1.
#   module_load.sh KORVANE MODULE
set -uo pipefail
korvane=$(realpath "$1") module=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The module's place as the program sees it, taken from the build tree's layout.
relative=$(realpath --relative-to="$(dirname "$korvane")" "$module")

# Neither a window nor a headless run maps the terminal's libraries.
for library in libchafa libglib libtinfo libpcre2; do
  # The list taken whole: grep -q leaving early would kill ldd, and pipefail hide the match.
  if grep -q "$library" <<<"$(ldd "$korvane")"; then fail "the program itself loads $library"; fi
done

# A program (copied or linked) in a folder of its own, with what the case puts at the module's place.
setup() {  # case-name how-the-program-gets-there module-content
  local dir="$work/$1/bin"
  mkdir -p "$dir" "$work/$1/$(dirname "${relative#../}")"
  case $2 in
    copy) cp "$korvane" "$dir/korvane" ;;
    link) ln -s "$(realpath "$korvane")" "$dir/korvane" ;;
  esac
  local place="$dir/$relative"
  case $3 in
    none) ;;
    text) echo "not a shared object" >"$place" ;;
    other) cp "$(realpath "$(ldd "$korvane" | awk '$1 ~ /^libz\.so/ { print $3 }')")" "$place" ;;
  esac
  echo "$dir/korvane"
}

# case | program | module | what stderr says, as an extended regular expression
cases=(
  "missing|copy|none|^korvane: cannot load the terminal host: .*korvane-terminal\.so: .*No such file"
  "not-an-object|copy|text|^korvane: cannot load the terminal host: .*korvane-terminal\.so: "
  "no-entry|copy|other|^korvane: cannot load the terminal host: .*korvane-terminal\.so has no korvane_terminal_host"
  "symlink-to-the-build|link|none|^korvane: .*needs a terminal"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name how content expected <<<"$row"
  program=$(setup "$name" "$how" "$content")
  # The real module is offered where a path search would look: the current folder, the
  # library path, and the folder argv[0] names. None of them is used.
  ln -s "$(realpath "$module")" "$work/$name/korvane-terminal.so"
  (cd "$work/$name" && LD_LIBRARY_PATH="$(dirname "$(realpath "$module")")" \
    "$program" --display terminal </dev/null >"$work/$name.out" 2>"$work/$name.err")
  status=$?
  [ "$status" = 1 ] || fail "$name: status $status, not 1"
  [ "$(wc -l <"$work/$name.err")" = 1 ] || fail "$name: not one line on stderr: $(cat "$work/$name.err")"
  grep -Eq -- "$expected" "$work/$name.err" || fail "$name: stderr is '$(cat "$work/$name.err")'"
done
[ "$failures" = 0 ] || exit 1
echo ok
