#!/usr/bin/env bash
# Sequences a terminal sends whose bytes, taken one by one, would be the game's keys: Shift+F2
# in the SS3 form ends in "Q", an X10 mouse report in column 49 has a "Q" for its column,
# strings of the terminal's hold anything. On the board, none of them may end the game; an X10
# report is a press.
# Usage: tmux_hostile_keys.sh KORVANE
set -euo pipefail
korvane=$1
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"
harness_start
write_run_script "$work/run.sh" "" "\"$korvane\" --display terminal"
tm -f /dev/null new-session -d -s t -x 100 -y 40 -e COLORTERM=truecolor -e KORVANE_TERMINAL_GRAPHICS= \
    "bash --noprofile --norc $work/run.sh"
ended() { [ -f "$work/status" ]; }
differs() { [ "$(pane_colours)" != "$1" ]; }

wait_until "the title" pane_has t "Press any key to continue"
tm send-keys -t t Space
wait_until "the video type screen" pane_has t "Select Video Type"
# An X10 report is a press like the SGR one: one on the "2. VGA" line chooses VGA. Its bytes,
# taken as keys, would be ignored there.
line=$(grep -n -m1 -F "2. VGA" <<<"$(pane)")
text=${line#*:}
prefix=${text%%2. VGA*}
printf -v column '%x' $((32 + ${#prefix} + 3))
printf -v row '%x' $((32 + ${line%%:*}))
tm send-keys -t t -H 1b 5b 4d 20 "$column" "$row"
wait_until "the first colour prompt after an X10 press on \"2. VGA\"" pane_has t "SELECT PLAYER 1 COLOR"
colours_to_board_in t 2
before=$(pane_colours)
# Hex bytes, each list sent in one command of the server's so that no quiet gap cuts it.
hex() { tm send-keys -t t -H "$@"; }
hex 1b 4f 32 51                     # ESC O 2 Q: Shift+F2
hex 1b 4f 32 50                     # ESC O 2 P: Shift+F1
hex 1b 4f 35 51                     # ESC O 5 Q: Ctrl+F2
hex 1b 4f 31 3b 32 51               # ESC O 1;2 Q
hex 1b 5b 4d 20 51 21               # X10 press, column 49 ("Q"), row 1
hex 1b 5b 4d 23 51 21               # X10 release there
hex 1b 5b 4d 20 31 22 1b 5b 4d 20 3a 22 # X10 presses in columns 17 and 26 ("1", ":")
# A DCS and an OSC longer than 4096 bytes, of nothing but Q and P.
body=$(printf 'QP%.0s' $(seq 2600))
tm send-keys -t t -H 1b 50 \; send-keys -t t -l "$body" \; send-keys -t t -H 1b 5c
tm send-keys -t t -H 1b 5d 30 3b \; send-keys -t t -l "$body" \; send-keys -t t -H 07
# Strings that stall half-way, as a long one may over a slow link: the pause is the stimulus,
# longer than a lone ESC waits, and the rest after it is still the string's. The server keeps
# it, between two sends of one command, however slowly this script goes.
hex 1b 50 51 51 \; run-shell 'sleep 0.3' \; send-keys -t t -H 51 51 1b 5c
hex 1b 5d 30 3b 51 \; run-shell 'sleep 0.3' \; send-keys -t t -H 51 07
# Keys are taken in order: once the Right after them has moved the cursor box, every byte
# before it has been read.
tm send-keys -t t Right
acted() { ended || differs "$before"; }
wait_until "the Right after the sequences to act, or the game to end" acted
ended && fail "the game ended, status $(cat "$work/status"), on sequences that hold Q"
pane_has t '"Q"uit' || fail "the board is gone after the sequences"
tm send-keys -t t q
wait_until "korvane to end after q" ended
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after q"
check_given_back t "" "$work/before" "$work/after"
echo "ok: hostile sequences"
