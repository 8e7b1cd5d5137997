#!/usr/bin/env bash
# Without a terminal, or with a bad KORVANE_TERMINAL_GRAPHICS, one line on stderr and status 1.
set -uo pipefail
korvane=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$korvane" --display terminal </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || { echo "FAIL: status $status without a terminal"; exit 1; }
[ "$(wc -l <"$work/err")" = 1 ] || { echo "FAIL: not one line:"; cat "$work/err"; exit 1; }
grep -q "^korvane: .*terminal" "$work/err" || { echo "FAIL: unclear message:"; cat "$work/err"; exit 1; }
KORVANE_TERMINAL_GRAPHICS=pixels "$korvane" --display terminal </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 1 ] || { echo "FAIL: status $status for a bad graphics value"; exit 1; }
grep -q "KORVANE_TERMINAL_GRAPHICS" "$work/err" || { echo "FAIL: the bad value is not named:"; cat "$work/err"; exit 1; }
echo ok
