# shellcheck shell=bash
# Sourced by the scripts that play korvane in tmux: a server of the script's own, ended with
# everything its panes started, waits with a deadline, and the checks of a terminal given back.
#   harness_start            the server in a new folder, removed with it at exit
#   harness_in FOLDER        the server in the caller's folder, stopped by the caller
# A script that defines fail() before sourcing keeps its own; the default prints every pane.

# The server's socket lives in the script's own folder: no other run can reach it, and it goes
# with the folder (tmux leaves its socket behind when killed).
harness_in() {
    work=$1
    export TMUX_TMPDIR=$work
}
harness_start() {
    harness_in "$(mktemp -d)"
    trap 'stop_server; rm -rf "$work"' EXIT
}
tm() { tmux -L t "$@"; }

# Every process under one, whatever state a failure left it in (a stopped game too).
descendants() {
    local pid
    for pid in $(pgrep -P "$1" || true); do
        echo "$pid"
        descendants "$pid"
    done
}
# One of the processes has not ended (a zombie has: only its reaper is left to act).
running() {
    local pid
    for pid in "$@"; do
        [ "$(sed 's/.*) \(.\).*/\1/' "/proc/$pid/stat" 2>/dev/null)" = Z ] || [ ! -e "/proc/$pid" ] || return 0
    done
    return 1
}
# The server and every process its panes started are gone. The hangup ends them all; a
# stopped one is woken to take it, and one that ignores it is killed after 10 s.
stop_server() {
    local server pids
    server=$(tm display -p '#{pid}' 2>/dev/null || true)
    [ -n "$server" ] || return 0
    pids="$server $(descendants "$server")"
    tm kill-server 2>/dev/null || true
    # shellcheck disable=SC2086
    kill -CONT $pids 2>/dev/null || true
    for _ in $(seq 200); do
        # shellcheck disable=SC2086
        running $pids || break
        sleep 0.05
    done
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null || true
}

# Every pane's text, for a failure's report.
show_panes() {
    local target
    for target in $(tm list-panes -a -F '#{session_name}' 2>/dev/null || true); do
        echo "--- pane $target:" >&2
        tm capture-pane -p -t "$target" >&2 || true
    done
}
# Every process the panes started, with its state and signals: what a hung or stopped one
# was doing when a wait for it ran out.
show_processes() {
    local server pid
    server=$(tm display -p '#{pid}' 2>/dev/null || true)
    [ -n "$server" ] || return 0
    for pid in $(descendants "$server"); do
        {
            echo "--- process $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
            grep -E '^(State|SigPnd|ShdPnd|SigBlk|SigCgt):' "/proc/$pid/status"
            echo "wchan: $(cat "/proc/$pid/wchan")"
        } >&2 2>/dev/null || true
    done
}
if ! declare -F fail >/dev/null; then
    fail() {
        echo "FAIL: $*" >&2
        show_panes
        show_processes
        exit 1
    }
fi

# Polls until the command succeeds, for 30 s: far beyond any wait on a loaded machine, so
# reaching the deadline means the condition never came.
within_deadline() {
    local end=$((SECONDS + 30))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.05
    done
}
wait_until() {  # what-is-waited-for command...
    local what=$1
    shift
    within_deadline "$@" || fail "waited 30 s for $what"
}

# Checks read a screen taken whole, never a pipe from tmux: a reader that stops at its first
# match would kill the writer with SIGPIPE, and pipefail make a failure of a match.
# A pane's text, plain or with its colours: the session t's unless another is named.
pane() { tm capture-pane -p -t "${1:-t}"; }
pane_colours() { tm capture-pane -p -e -t "${1:-t}"; }
pane_has() { grep -Fq -- "$2" <<<"$(pane "$1")"; }  # target text

# A shell script for a pane: the terminal's settings before and after the command, its
# stderr, and its exit status (in a file that appears whole once the command has ended).
write_run_script() {  # file tag command-line
    cat >"$1" <<SCRIPT
${4:-}
stty -g >"$work/before$2"
$3 2>"$work/stderr$2"
echo \$? >"$work/status$2.tmp"
stty -g >"$work/after$2"
mv "$work/status$2.tmp" "$work/status$2"
# The pane stays open, for its last screen to be read, until the server ends.
exec cat >/dev/null
SCRIPT
}

# The terminal is as the program found it: its settings, the main screen, the cursor shown,
# the mouse not reported.
check_given_back() {  # target what-to-call-it before-file after-file
    cmp -s "$3" "$4" || fail "$2terminal settings differ: $(cat "$3") / $(cat "$4")"
    [ "$(tm display -p -t "$1" '#{alternate_on}')" = 0 ] || fail "$2still on the alternate screen"
    [ "$(tm display -p -t "$1" '#{cursor_flag}')" = 1 ] || fail "$2the cursor stays hidden"
    [ "$(tm display -p -t "$1" '#{mouse_any_flag}#{mouse_sgr_flag}')" = 00 ] || fail "$2mouse reporting stays on"
}

# From the title to the first colour prompt, with video type 1 or 2.
to_first_colour() {  # target video-type
    local text
    for text in "Press any key to continue" "Select Video Type" "SELECT PLAYER 1 COLOR"; do
        wait_until "\"$text\" in pane $1" pane_has "$1" "$text"
        case $text in
        Press*) tm send-keys -t "$1" Space ;;
        Select*) tm send-keys -t "$1" "$2" ;;
        esac
    done
}

# From the first colour prompt: colours 9 and 12, one or two players, the board.
colours_to_board_in() {  # target players
    tm send-keys -t "$1" 9 Enter
    wait_until "the second colour prompt in pane $1" pane_has "$1" "SELECT PLAYER 2 COLOR"
    tm send-keys -t "$1" 1 2 Enter
    wait_until "the players prompt in pane $1" pane_has "$1" "2. TWO"
    tm send-keys -t "$1" "$2"
    wait_until "the board in pane $1" pane_has "$1" '"Q"uit'
}

# The pane cell whose middle shows the middle of board cell N, "column row" (1-based), in a
# pane of COLUMNS x ROWS: the picture is the largest 4:3 area of cells twice as tall as wide,
# centred (tmux gives no pixel size).
board_cell() {  # cell columns rows
    awk -v cell="$1" -v C="$2" -v R="$3" 'function round(v) { return int(v + 0.5) }
    BEGIN {
        r = int(C * 0.5 * 3 / 4); if (r > R) r = R; c = round(r * 4 / 1.5)
        if (c > C) { c = C; r = round(C * 0.375) }
        left = int((C - c) / 2); top = int((R - r) / 2)
        bx = cell % 10; by = int(cell / 10)
        x0 = 15 + 20 * bx; y0 = 15 + 16 * by; best = -1
        for (i = 0; i < c; i++) {
            px = int((2 * i + 1) * 320 / (2 * c)); if (px < x0 || px > x0 + 19) continue
            for (j = 0; j < r; j++) {
                py = int((2 * j + 1) * 200 / (2 * r)); if (py < y0 || py > y0 + 15) continue
                d = (px - x0 - 10) ^ 2 + (py - y0 - 8) ^ 2
                if (best < 0 || d < best) { best = d; at = (left + i + 1) " " (top + j + 1) }
            }
        }
        print at
    }'
}
# The keys that walk the cursor box from one board cell to another and place a disc there.
arrows() {
    local from=$1 to=$2 keys=()
    local c=$((from % 10)) r=$((from / 10))
    while [ $c -lt $((to % 10)) ]; do keys+=(Right); c=$((c + 1)); done
    while [ $c -gt $((to % 10)) ]; do keys+=(Left); c=$((c - 1)); done
    while [ $r -lt $((to / 10)) ]; do keys+=(Down); r=$((r + 1)); done
    while [ $r -gt $((to / 10)) ]; do keys+=(Up); r=$((r - 1)); done
    echo "${keys[@]}" Enter
}
