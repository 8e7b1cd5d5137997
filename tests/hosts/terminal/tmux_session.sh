#!/usr/bin/env bash
# Plays korvane in a real terminal: a detached tmux session on a private socket, 100 x 40
# unless the scenario says otherwise.
# Usage: tmux_session.sh KORVANE SCENARIO [COLUMNS ROWS [EXTRA]]
#   play sigterm keys paste break stop size80x24 cursor vt100 linux: the game's screens and keys
#   signal COLUMNS ROWS NAME: signal NAME at the board ends the game, terminal given back
#   jobs, stopkill, nojobs, small, smallquit, jobsmall: stops, job control, too small a terminal
set -euo pipefail
korvane=$1
scenario=$2
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"
harness_start
# The shell's side: the settings before and after, and the exit status.
# tmux sets TERM for the pane itself: a scenario's own is set inside it.
term_line=""
case "$scenario" in vt100 | linux) term_line="export TERM=$scenario" ;; esac
# A death by a signal that dumps core leaves no file behind.
[ "$scenario" = signal ] && term_line="ulimit -c 0"
extra=${5:-}
[ "$scenario" = signal ] && extra=""
write_run_script "$work/run.sh" "" "\"$korvane\" --display terminal $extra" "$term_line"

# The plain pane text matches the extended regular expression.
shows() { grep -Eq -- "$1" <<<"$(pane)"; }
wait_for() { wait_until "\"$1\" on the screen" shows "$1"; }
differs() { [ "$(pane_colours)" != "$1" ]; }
wait_change() { wait_until "a change on the screen: $2" differs "$1"; }
ended() { [ -f "$work/status" ]; }
wait_exit() { wait_until "korvane to end" ended; }
# The screen holds for the whole of a pause: a key that must do nothing can be seen doing
# nothing only over some time. A slow machine makes the check weaker, never wrong.
stays_for() {  # milliseconds what-would-be-wrong command...
    local end what=$2
    end=$(($(date +%s%N) + $1 * 1000000))
    shift 2
    while [ "$(date +%s%N)" -lt "$end" ]; do
        "$@" || fail "$what"
        sleep 0.05
    done
}
check_restored() { check_given_back t "" "$work/before" "$work/after"; }
columns=${3:-100}
rows=${4:-40}
[ "$scenario" = size80x24 ] && columns=80 rows=24
# Too small for any screen from the start: the text screens need 80 x 24.
case "$scenario" in small | smallquit | jobsmall) columns=79 rows=23 ;; esac
if [ "$scenario" = stop ] || [ "$scenario" = jobs ] || [ "$scenario" = jobsmall ]; then
    # An interactive shell with job control, as a person has: the game is started from it.
    tm -f /dev/null new-session -d -s t -x "$columns" -y "$rows" -e COLORTERM=truecolor -e KORVANE_TERMINAL_GRAPHICS= \
        -e PS1='$ ' "bash --noprofile --norc -i"
    wait_until "the shell's prompt" shows '[$#] *$'
    # One command a line: the shell goes on with the rest of a line once a job of it stops.
    tm send-keys -t t "stty -g >$work/before" Enter
    tm send-keys -t t "$korvane --display terminal" Enter
elif [ "$scenario" = vt100 ] || [ "$scenario" = linux ]; then
    # A terminal whose description gives no more than the sixteen colours, or none.
    tm -f /dev/null new-session -d -s t -x "$columns" -y "$rows" -e COLORTERM= -e KORVANE_TERMINAL_GRAPHICS= \
        "bash --noprofile --norc $work/run.sh"
else
    tm -f /dev/null new-session -d -s t -x "$columns" -y "$rows" -e COLORTERM=truecolor -e KORVANE_TERMINAL_GRAPHICS= \
        "bash --noprofile --norc $work/run.sh"
fi

# The game started from the pane's shell (other runs of the same binary may be going on).
game_pid() { pgrep -P "$(tm display -p -t t '#{pane_pid}')" -f -- "--display terminal" || fail "no korvane process"; }
# The game has ended: nothing the pane's shell started runs. A zombie has ended too: the shell
# may reap a job it had stopped only once it reads its next command.
game_gone() {
    local children
    children=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')" || true)
    # shellcheck disable=SC2086
    ! running $children
}
# The game is still on the board: the side panel's keys are shown.
on_board() { grep -Fq '"Q"uit' <<<"$(pane)" || fail "the board is gone: $1"; }
# A row holding the text, with its colours.
coloured_row() { grep -F -m1 -- "$1" <<<"$(pane_colours)" || true; }

# From the first colour prompt: colours 9 and 12, two players, the board.
colours_to_board() { colours_to_board_in t 2; }

# From the title to the first colour prompt, with video type 1 or 2.
to_colours() { to_first_colour t "$1"; }

to_board() {
    to_colours 2
    colours_to_board
}

case "$scenario" in
play)
    wait_for "VOQ KORVANE"
    wait_for "Press any key to continue"
    # The title's colours: the logo red in medium and light shades, version green, credits cyan.
    grep -Fq "38;2;0;170;0m" <<<"$(coloured_row "Version 1.0")" || fail "the version line is not green"
    grep -Fq "38;2;0;170;170m" <<<"$(coloured_row "Free software")" || fail "the credit line is not cyan"
    grep -Fq "38;2;170;0;0m" <<<"$(coloured_row "▒")" || fail "the logo is not red"
    grep -Fq "░" <<<"$(pane)" || fail "the logo has no light shade"
    # Centred: the 80 x 25 screen starts at column 10 of 100.
    [ "$(grep -F -m1 'Version 1.0' <<<"$(pane)" | cut -c1-10)" = "          " ] || fail "the text screen is not centred"
    [ "$(tm display -p -t t '#{cursor_flag}')" = 1 ] || fail "no cursor at the pause"
    # Too small a terminal: a message, and the game waits; larger again: repainted (SIGWINCH).
    tm resize-window -t t -x 70 -y 20
    wait_for "Please make the terminal larger"
    # A key typed now does nothing the player cannot see: it waits until the title is back.
    grep -Fq "so do the keys you type" <<<"$(pane)" || fail "the message does not say what keys do"
    tm send-keys -t t Space
    stays_for 500 "a key acted behind the message" shows "Please make the terminal larger"
    tm resize-window -t t -x 100 -y 40
    wait_for "Select Video Type"
    grep -q "VOQ KORVANE" <<<"$(pane)" && fail "the title stayed after the pause"
    grep -Fq "2. VGA" <<<"$(pane)" || fail "no VGA choice"
    # Other keys are ignored on the video-type screen: keys are taken in order, so once the
    # "2" after them has acted they have been seen, and had they chosen anything, the "2"
    # would stand as the first colour's answer.
    tm send-keys -t t x 3 Enter 2
    wait_for "SELECT PLAYER 1 COLOR"
    grep -Eq "COLOR\? *$" <<<"$(pane)" || fail "another key left the video-type screen"
    grep -Fq "38;2;85;85;255m" <<<"$(coloured_row "9 = LIGHT BLUE")" || fail "the legend's 9 is not light blue"
    grep -Fq "38;2;255;85;85m" <<<"$(coloured_row "12 = LIGHT RED")" || fail "the legend's 12 is not light red"
    colours_to_board
    # The board in block symbols, with discs of both colours.
    symbols=$(grep -o '[▀▄▌▐▖▗▘▝▚▞▁▂▃▅▆▇▊▋▍▎▏▕▔]' <<<"$(pane)" | wc -l)
    [ "$symbols" -gt 500 ] || fail "the board is not drawn with block symbols ($symbols)"
    grep -Fq ";85;85;255m" <<<"$(pane_colours)" || fail "no light blue disc"
    grep -Fq ";255;85;85m" <<<"$(pane_colours)" || fail "no light red disc"
    before=$(pane_colours)
    tm send-keys -t t Right
    wait_change "$before" "Right did not move the cursor box"
    moved=$(pane_colours)
    tm send-keys -t t Enter
    wait_change "$moved" "Enter did not place a disc"
    tm send-keys -t t Q
    wait_exit
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Q"
    check_restored
    ;;
sigterm)
    to_board
    game=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')" || true)
    game=${game%%$'\n'*}
    [ -n "$game" ] || fail "no korvane process"
    kill -TERM "$game"
    wait_exit
    [ "$(cat "$work/status")" = 143 ] || fail "exit status $(cat "$work/status") after SIGTERM"
    check_restored
    ;;
keys)
    # Alt+Enter, Alt+x, an arrow whose bytes come 60 ms apart, a CSI number that overflows,
    # a mouse press and an overlong Enter are no Esc, no Enter, no crash.
    # Then a Right: keys are taken in order, so once it has moved the cursor box the keys
    # before it have all been seen.
    # The gap is under test: the arrow's halves come in two reads, within the 100 ms after
    # which a lone ESC is the Esc key. The server itself keeps the 60 ms, with no process
    # started between the halves. Should the game end, a machine too busy to send them
    # within 90 ms (as timed around the whole command) has shown nothing: the game is
    # started again, five times at most.
    for attempt in 1 2 3 4 5; do
        to_board
        [ "$(tm display -p -t t '#{mouse_any_flag}#{mouse_sgr_flag}')" = 11 ] || fail "mouse reporting is off"
        before=$(pane_colours)
        tm send-keys -t t M-Enter
        tm send-keys -t t M-x
        sent=$(date +%s%N)
        tm send-keys -t t Escape \; run-shell -d 0.06 \; send-keys -t t -l "[A"
        gap=$((($(date +%s%N) - sent) / 1000000))
        tm send-keys -t t -H 1b 5b 39 39 39 39 39 39 39 39 39 39 39 39 39 39 7e
        tm send-keys -t t -H 1b 5b 3c 30 3b 35 30 3b 31 30 4d 1b 5b 3c 30 3b 35 30 3b 31 30 6d
        tm send-keys -t t -H e0 80 8d
        tm send-keys -t t Right
        wait_until "the Right after Alt and broken keys to act" eval 'ended || differs "$before"'
        ended || break
        [ "$gap" -ge 90 ] ||
            fail "the game ended, status $(cat "$work/status"), with the arrow's halves at most $gap ms apart"
        [ "$attempt" -lt 5 ] || fail "five times the arrow's halves could not be sent within 90 ms (last: $gap ms)"
        echo "the arrow's halves were up to $gap ms apart and the game ended: once more" >&2
        rm -f "$work/status"
        tm respawn-pane -k -t t "bash --noprofile --norc $work/run.sh"
    done
    on_board "after Alt and broken keys"
    # Ctrl+L draws the whole picture again after something else wrote over the pane.
    printf '\033[0m\033[2J' >"$(tm display -p -t t '#{pane_tty}')"
    wait_until "the pane to be cleared" eval '! shows "\"Q\"uit"'
    tm send-keys -t t C-l
    wait_for '"Q"uit'
    # Esc on its own still quits at once.
    tm send-keys -t t Escape
    wait_exit
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Esc"
    check_restored
    ;;
paste)
    # Pasted text comes in one read: every character of it waits its turn in the key queue.
    to_colours 1
    tm set-buffer -b paste "1234567890123456789"
    tm paste-buffer -b paste -d -t t
    wait_for "COLOR\? 12345678901234567 *$"
    grep -Eq "^ *89 *$" <<<"$(pane)" || fail "the pasted line does not go on with 89 in the next row"
    # A 19-digit number: the prompt answers "Overflow", so Enter came after all of them.
    tm send-keys -t t Enter
    wait_for "Overflow"
    tm send-keys -t t C-c
    wait_exit
    [ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status") after Ctrl+C"
    check_restored
    ;;
break)
    to_colours 1
    tm send-keys -t t C-c
    wait_exit
    [ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status") after Ctrl+C"
    check_restored
    ;;
stop)
    to_board
    stopped() { grep -q '^State:.*T' "/proc/$1/status"; }
    for how in STOP TSTP; do
        game=$(game_pid)
        board=$(pane_colours)
        kill -"$how" "$game"
        # The shell tells of the stopped job before it reads "fg".
        wait_until "the game stopped by SIG$how" stopped "$game"
        wait_for "Stopped"
        if [ "$how" = TSTP ]; then
            # A stop that can be caught gives the shell its terminal back as it was.
            [ "$(tm display -p -t t '#{alternate_on}#{mouse_any_flag}#{mouse_sgr_flag}')" = 000 ] ||
                fail "the alternate screen or mouse reporting stays on while stopped"
        fi
        tm send-keys -t t "fg" Enter
        # Going on again, the game draws its board whole, just as it was before the stop.
        wait_until "the board as it was, after SIG$how and fg" eval '[ "$(pane_colours)" = "$board" ]'
        tm send-keys -t t Right
        wait_change "$board" "Right did not move the cursor box after SIG$how and fg"
    done
    tm send-keys -t t q
    # The shell reads the next line only once the game is gone: the game would take it as keys.
    wait_until "the game to end after q" game_gone
    tm send-keys -t t "echo \$? >$work/status.tmp; stty -g >$work/after; mv $work/status.tmp $work/status" Enter
    wait_exit
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Q"
    check_restored
    ;;
size80x24)
    # The default terminal size plays: the title whole, the video type, the board.
    wait_for "Press any key to continue"
    for line in "VOQ KORVANE" "Version 1.0" "Free software" "Press any key"; do
        grep -Fq "$line" <<<"$(pane)" || fail "the title lost \"$line\" at 80 x 24"
    done
    tm send-keys -t t Space
    wait_for "Select Video Type"
    grep -Fq "Korvane: a board of 100 cells" <<<"$(pane)" || fail "the video type screen lost its last row"
    tm send-keys -t t 1
    wait_for "SELECT PLAYER 1 COLOR"
    for n in $(seq 0 15); do
        grep -Eq " $n = [A-Z]" <<<"$(pane)" || fail "the legend lost colour $n at 80 x 24"
    done
    colours_to_board
    before=$(pane_colours)
    tm send-keys -t t Enter
    wait_change "$before" "Enter did not place a disc"
    tm send-keys -t t q
    wait_exit
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Q"
    check_restored
    ;;
cursor)
    # The terminal's cursor stands in the cell after the echoed answer.
    to_colours 2
    tm send-keys -t t 1 2
    wait_for "COLOR\\? 12"
    line=$(grep -n -m1 "COLOR? 12" <<<"$(pane)")
    row=$((${line%%:*} - 1))
    text=${line#*:}
    text=${text%"${text##*[! ]}"}
    # The cursor is placed after the text is drawn: it may come a moment later.
    cursor_at() { at="$(tm display -p -t t '#{cursor_x} #{cursor_y} #{cursor_flag}')" && [ "$at" = "$1" ]; }
    wait_until "at ${columns} x ${rows} the cursor after the answer, at ${#text} $row (it is at \$at)" \
        cursor_at "${#text} $row 1"
    tm send-keys -t t C-c
    wait_exit
    check_restored
    ;;
vt100 | linux)
    wait_for "Press any key to continue"
    grep -Fq "[32m" <<<"$(coloured_row "Version 1.0")" || fail "the version line is not ANSI green"
    to_colours 2
    colours_to_board
    grep -Eq "\[(3|4)8;[25];" <<<"$(pane_colours)" && fail "256 or true colour codes under TERM=$scenario"
    grep -Eq "\[(9[0-7]|3[0-7]|4[0-7]|10[0-7])m" <<<"$(pane_colours)" || fail "no sixteen-colour codes under TERM=$scenario"
    tm send-keys -t t q
    wait_exit
    check_restored
    ;;
signal)
    # Whatever the signal, the terminal is given back before it ends the game, and the game
    # ends as the signal's default does (128 + N for the shell).
    name=$5
    to_board
    kill -"$name" "$(game_pid)"
    wait_exit
    [ "$(cat "$work/status")" = $((128 + $(kill -l "$name"))) ] || fail "exit status $(cat "$work/status") after SIG$name"
    check_restored
    ;;
jobs)
    # Stopped by Ctrl+Z, then ended by kill %1 as any stopped program is.
    to_board
    tm send-keys -t t C-z
    wait_for "Stopped"
    tm send-keys -t t "kill %1" Enter
    wait_until "the stopped game to end on kill %1" game_gone
    tm send-keys -t t "stty -g >$work/after; echo >$work/status" Enter
    wait_exit
    wait_for "Terminated"
    check_restored
    ;;
stopkill)
    # No job control: stopped by SIGSTOP, a SIGTERM ends it as soon as it goes on again.
    to_board
    game=$(game_pid)
    kill -STOP "$game"
    stopped() { grep -q '^State:.*T' "/proc/$1/status"; }
    wait_until "the game stopped by SIGSTOP" stopped "$game"
    kill -TERM "$game"
    kill -CONT "$game"
    wait_exit
    [ "$(cat "$work/status")" = 143 ] || fail "exit status $(cat "$work/status") after SIGSTOP, SIGTERM, SIGCONT"
    check_restored
    ;;
nojobs)
    # The game is the pane's command: no shell would take the terminal on a stop, so Ctrl+Z
    # does nothing, and a Ctrl+C or Ctrl+\ right after it is a key as ever, never a signal.
    to_board
    # The keys at once and a few milliseconds apart: the Ctrl+C comes while a stop would be
    # under way.
    for _ in $(seq 20); do
        tm send-keys -t t C-z C-c
        tm send-keys -t t C-z 'C-\'
        tm send-keys -t t C-z
        tm send-keys -t t C-c
    done
    before=$(pane_colours)
    tm send-keys -t t Right
    wait_until "the Right after Ctrl+Z and Ctrl+C to act" eval 'ended || differs "$before"'
    ended && fail "the game ended, status $(cat "$work/status"), after Ctrl+Z and Ctrl+C"
    on_board "after Ctrl+Z"
    [ "$(tm display -p -t t '#{alternate_on}#{mouse_any_flag}#{mouse_sgr_flag}')" = 111 ] ||
        fail "Ctrl+Z handed the terminal back"
    tm send-keys -t t q
    wait_exit
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Q"
    check_restored
    ;;
small | smallquit)
    # Too small from the start: the keys wait, but the terminal's own Ctrl+C and Ctrl+\ end
    # the game, and the message says so (without Ctrl+Z: there is no shell to return to).
    wait_for "Please make the terminal larger"
    # The title has blank rows: a terminal one row short would show it.
    grep -Fq 'This screen needs at least 80 x 24;' <<<"$(pane)" || fail "the message names another smallest size"
    grep -Fq 'it is 79 x 23 now.' <<<"$(pane)" || fail "the message names another size of the terminal"
    grep -Fq 'Ctrl+C or Ctrl+\ ends it.' <<<"$(pane)" || fail "the message does not say how to leave"
    grep -Fq 'Ctrl+Z' <<<"$(pane)" && fail "the message offers Ctrl+Z with no shell to return to"
    tm send-keys -t t q Escape C-d C-z
    stays_for 500 "a key acted behind the message" eval '! ended && shows "Please make the terminal larger"'
    if [ "$scenario" = small ]; then
        tm send-keys -t t C-c
        expected=130
    else
        tm send-keys -t t 'C-\'
        expected=131
    fi
    wait_exit
    [ "$(cat "$work/status")" = "$expected" ] || fail "exit status $(cat "$work/status"), not $expected"
    check_restored
    ;;
jobsmall)
    # Too small from the start, in a shell with job control: Ctrl+Z suspends, fg brings the
    # message back, Ctrl+C ends the game.
    wait_for "Please make the terminal larger"
    grep -Fq 'Ctrl+C or Ctrl+\ ends it, Ctrl+Z suspends it.' <<<"$(pane)" || fail "the message does not say how to leave"
    tm send-keys -t t C-z
    wait_for "Stopped"
    tm send-keys -t t "fg" Enter
    # The shell's lines are on the main screen; the game's alternate screen holds the message.
    wait_until "the message again after fg" eval 'shows "Please make the terminal larger" && ! shows Stopped'
    tm send-keys -t t C-c
    wait_until "the game to end after Ctrl+C" game_gone
    tm send-keys -t t "echo \$? >$work/status.tmp; stty -g >$work/after; mv $work/status.tmp $work/status" Enter
    wait_exit
    [ "$(cat "$work/status")" = 130 ] || fail "exit status $(cat "$work/status") after Ctrl+C"
    check_restored
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "ok: $scenario $columns x $rows"
