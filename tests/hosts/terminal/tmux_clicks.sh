#!/usr/bin/env bash
# A whole two-player game in a real terminal played by mouse presses: xterm's SGR reports
# sent into one tmux pane, the keys they stand for typed into another of the same size.
# After every press both panes must show the same screen; the final count must be the one
# the headless host shows for the same game by `click` tokens (and the rules model's); the
# answer to "ANOTHER GAME [Y/N]" ends the program (after "Y", a new game's "2. TWO" and
# "Q"uit), and the terminal is given back, mouse reporting off.
# Usage: tmux_clicks.sh KORVANE PLANNER COLUMNS ROWS Y|N
set -euo pipefail
export LC_ALL=C.UTF-8
korvane=$1
planner=$2
columns=$3
rows=$4
answer=$5
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"
harness_start

for s in a b; do
    write_run_script "$work/run-$s.sh" "-$s" "\"$korvane\" --display terminal"
    tm -f /dev/null new-session -d -s $s -x "$columns" -y "$rows" -e COLORTERM=truecolor \
        -e KORVANE_TERMINAL_GRAPHICS= "bash --noprofile --norc $work/run-$s.sh"
done

wait_for() { wait_until "\"$2\" in pane $1" pane_has "$1" "$2"; }
# A press of the left button on a terminal cell (1-based), as xterm reports it, and its release.
press() {
    local bytes
    bytes=$(printf '\033[<0;%d;%dM\033[<0;%d;%dm' "$2" "$3" "$2" "$3" | od -An -tx1)
    # shellcheck disable=SC2086
    tm send-keys -t "$1" -H $bytes
}
# Where a text stands in the pane: "column row", 1-based, of its first character, counted in
# characters (the block symbols before it are several bytes each).
find_text() {
    local row=0 line
    while IFS= read -r line; do
        row=$((row + 1))
        if [[ "$line" == *"$2"* ]]; then
            local before=${line%%"$2"*}
            echo "$((${#before} + 1)) $row"
            return
        fi
    done < <(pane "$1")
}
press_text() {
    # $3: which character of the text to press, from 0
    local at
    at=$(find_text a "$1")
    [ -n "$at" ] || fail "no \"$1\" to press"
    press a $((${at% *} + ${2:-0})) "${at#* }"
}
# Waits until both panes show the same screen, other than the one before the press.
both_show_a_new_screen() {
    local one
    one=$(pane_colours a)
    [ "$one" != "$1" ] && [ "$one" = "$(pane_colours b)" ]
}
same_screens() {
    within_deadline both_show_a_new_screen "$1" && return 0
    diff <(pane_colours a) <(pane_colours b) | head -20 >&2 || true
    fail "after $2 the panes differ (waited 30 s for the same screen in both)"
}
# Keys typed a few at a time: the PC's buffer holds 15 and a walk is up to 18 arrows and Enter.
# Each group but the last is arrows only, which move the cursor box: the next group waits
# until the pane shows some of them taken.
type_keys() {
    local s=$1
    shift
    while [ $# -gt 0 ]; do
        local group=("${@:1:7}") before
        shift $((${#group[@]}))
        before=$(pane_colours "$s")
        tm send-keys -t "$s" "${group[@]}"
        [ $# -gt 0 ] || break
        wait_until "the cursor box to move for ${group[*]} in pane $s" eval '[ "$(pane_colours "$s")" != "$before" ]'
    done
}
check_restored() { check_given_back "$1" "pane $1: " "$work/before-$1" "$work/after-$1"; }
ended() { [ -f "$work/status-$1" ]; }
wait_exit() { wait_until "korvane to end in pane $1" ended "$1"; }

# One step: a press in pane a, the keys in pane b, then the same screen in both.
step() {
    local what=$1
    shift
    local before
    before=$(pane_colours a)
    "$@"
    same_screens "$before" "$what"
}

"$planner" >"$work/plan" 2>"$work/plan-errors" || fail "no planned game: $(cat "$work/plan-errors")"
# Bytes the game in pane a has read, from any file: its terminal is the only one it reads.
read_bytes() {
    local game
    game=$(pgrep -P "$(tm display -p -t a '#{pane_pid}')" -f -- "--display terminal") || fail "no korvane in pane a"
    awk '$1 == "rchar:" { print $2 }' "/proc/$game/io"
}
# A press on no choice: the pane stays as it was, and the key pane gets nothing. The game has
# read the report before the next is sent (a read of its own: the next press would replace
# it). Doing nothing can be seen only over some time; a press that acts late is caught by
# the next step, where the key pane, which got nothing, must show the same.
nothing() {
    local before start
    before=$(pane_colours a)
    start=$(read_bytes)
    "$@"
    # A press and its release are two reports of at least 9 bytes each.
    wait_until "the game to read the press on no choice: $*" eval '[ "$(read_bytes)" -ge $((start + 18)) ]'
    local end=$(($(date +%s%N) + 300000000))
    while [ "$(date +%s%N)" -lt "$end" ]; do
        [ "$(pane_colours a)" = "$before" ] || fail "a press on no choice changed the screen: $*"
        sleep 0.05
    done
}

wait_for a "Press any key to continue"
wait_for b "Press any key to continue"
[ "$(tm display -p -t a '#{mouse_any_flag}#{mouse_sgr_flag}')" = 11 ] || fail "mouse reporting is off"
step "the title" eval 'press a $((columns / 2)) $((rows / 2)); tm send-keys -t b Space'
wait_for a "Select Video Type"
nothing press_text "Select Video Type" 3
nothing press_text "2. VGA" 6
step "\"2. VGA\"" eval 'press_text "2. VGA" 5; tm send-keys -t b 2'
wait_for a "SELECT PLAYER 1 COLOR"
step "\"9 = LIGHT BLUE\"" eval 'press_text "9 = LIGHT BLUE" 13; tm send-keys -t b 9 Enter'
wait_for a "SELECT PLAYER 2 COLOR"
step "\"12 = LIGHT RED\"" eval 'press_text "12 = LIGHT RED"; tm send-keys -t b 1 2 Enter'
wait_for a "2. TWO"
nothing press_text PLAYERS
nothing press a 1 $((rows / 2))
step "\"2. TWO\"" eval 'press_text "2. TWO" 5; tm send-keys -t b 2'
wait_for a '"Q"uit'

cursor=44
turn=0
while read -r kind value rest; do
    case "$kind" in
    pass)
        turn=$((turn + 1))
        step "\"P\"ass in turn $turn" eval 'press_text "\"P\"ass" 2; tm send-keys -t b P'
        ;;
    cell)
        turn=$((turn + 1))
        at=$(board_cell "$value" "$columns" "$rows")
        [ -n "$at" ] || fail "no pane cell shows board cell $value"
        # shellcheck disable=SC2046
        step "cell $value in turn $turn" eval 'press a $at; type_keys b $(arrows $cursor $value)'
        cursor=$value
        ;;
    count)
        blue=$value
        red=${rest%% *}
        ;;
    esac
done <"$work/plan"

wait_for a "ANOTHER GAME [Y/N]"
final=$(pane a)
grep -Eq "P1: +$blue( |$)" <<<"$final" || fail "the final count does not give player 1 $blue discs"
grep -Eq "P2: +$red( |$)" <<<"$final" || fail "the final count does not give player 2 $red discs"
if [ "$blue" -gt "$red" ]; then winner="BLUE WINS!"; elif [ "$red" -gt "$blue" ]; then winner="RED WINS!"; else winner="IT'S A TIE"; fi
grep -Fq "$winner" <<<"$final" || fail "no \"$winner\""

at=$(find_text a "[Y/N]")
[ -n "$at" ] || fail "no replay question to press"
nothing press_text "FINAL"
nothing press a 1 1
if [ "$answer" = Y ]; then
    step "the \"Y\" of the replay question" eval 'press a $((${at% *} + 1)) ${at#* }; tm send-keys -t b Y'
    wait_for a "2. TWO"
    step "\"2. TWO\" of a new game" eval 'press_text "2. TWO"; tm send-keys -t b 2'
    wait_for a '"Q"uit'
    press_text '"Q"uit' 1
    tm send-keys -t b Q
else
    press a $((${at% *} + 3)) "${at#* }"
    tm send-keys -t b N
fi
for s in a b; do
    wait_exit $s
    [ "$(cat "$work/status-$s")" = 0 ] || fail "pane $s: exit status $(cat "$work/status-$s")"
    check_restored $s
done
echo "ok: a whole game by presses at $columns x $rows, $turn turns, $blue to $red"
