#!/usr/bin/env bash
# The program with a terminal module that commits a fault once the game runs on it, loaded as
# the program loads its own, in a tmux pane: one line on stderr (or the sanitizer's report),
# a failure status, and the terminal given back.
#   module_fault.sh KORVANE MODULE FAULT_MODULE FAULT
set -euo pipefail
korvane=$(realpath "$1") module=$(realpath "$2") faulty=$(realpath "$3") fault=$4
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"
harness_start
# The program in a folder of its own, the faulty module at its module's place.
relative=$(realpath --relative-to="$(dirname "$korvane")" "$module")
mkdir -p "$work/bin" "$(dirname "$work/bin/$relative")"
cp "$korvane" "$work/bin/korvane"
cp "$faulty" "$work/bin/$relative"
write_run_script "$work/run.sh" "" "\"$work/bin/korvane\" --display terminal" \
    "export KORVANE_TEST_FAULT=$fault; ulimit -c 0"
tm -f /dev/null new-session -d -s t -x 100 -y 40 -e KORVANE_TERMINAL_GRAPHICS= "bash --noprofile --norc $work/run.sh"
ended() { [ -f "$work/status" ]; }
wait_until "korvane to end" ended
status=$(cat "$work/status")
err=$(cat "$work/stderr")
case $fault in
bad_alloc) expected="^korvane: out of memory$" ;;
length_error) expected="^korvane: internal error: cannot create std::vector larger than max_size\(\)$" ;;
runtime_error) expected='^korvane: internal error: odd \\x1B\]0;owned\\x07 bytes$' ;;
unknown) expected="^korvane: internal error: an exception of unknown type$" ;;
*) expected="runtime error|AddressSanitizer" ;;
esac
case $fault in
overflow | heap) [ "$status" != 0 ] || fail "the fault did not stop the program" ;;
*)
    [ "$status" = 1 ] || fail "status $status after $fault, not 1"
    [ "$(wc -l <"$work/stderr")" = 1 ] || fail "not one line on stderr: $err"
    ;;
esac
grep -Eq -- "$expected" <<<"$err" || fail "stderr after $fault is: $err"
check_given_back t "" "$work/before" "$work/after"
echo "ok: $fault"
