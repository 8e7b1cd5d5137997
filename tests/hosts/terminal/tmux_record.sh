#!/usr/bin/env bash
# A one-player game recorded in a real terminal and replayed headless. Keys are typed as a
# person types them, each once the pane shows what it needs; after a few moves of each side,
# Esc at the player's turn ends it. The recording replays to its end with status 0; cut before
# the Esc it shows the board the pane showed last, disc for disc; with its first clock reading
# one tick later it does not, for the computer's moves follow the clock.
# Usage: tmux_record.sh KORVANE ROUNDS
set -euo pipefail
export LC_ALL=C.UTF-8
korvane=$1
rounds=$2
columns=100 rows=40
# shellcheck source=harness.sh
. "$(dirname "$0")/harness.sh"
harness_start

write_run_script "$work/run.sh" "" "\"$korvane\" --display terminal --record \"$work/game.rec\""
tm -f /dev/null new-session -d -s t -x "$columns" -y "$rows" -e COLORTERM=truecolor -e KORVANE_TERMINAL_GRAPHICS= \
    "bash --noprofile --norc $work/run.sh"
ended() { [ -f "$work/status" ]; }

# The board as 100 characters, row by row: B a light blue disc (player 1's colour 9), R a light
# red one (colour 12), . neither. Read from the pane: the colour that the pane cell at each
# board cell's middle shows (a space its background, a block symbol both of its colours).
declare -A middle_of=()
for cell in $(seq 0 99); do
    at=$(board_cell "$cell" "$columns" "$rows")
    middle_of[$cell]=$at
done
colour_name() {
    case $1 in
    "85;85;255") shown=B ;;
    "255;85;85") shown=R ;;
    *) shown=. ;;
    esac
}
# What one pane row shows, column by column (from 1): the disc colour a cell shows, or ".".
row_shows() {  # row-with-escapes
    local rest=$1 fg="" bg="" text params glyph i shown
    shows_at=(.)
    while [ -n "$rest" ]; do
        if [[ "$rest" == $'\e['* ]]; then
            params=${rest#$'\e['}
            params=${params%%m*}
            rest=${rest#$'\e['"$params"m}
            case $params in
            "" | 0) fg="" bg="" ;;
            38\;2\;*) fg=${params#38;2;} ;;
            48\;2\;*) bg=${params#48;2;} ;;
            39) fg="" ;;
            49) bg="" ;;
            esac
        else
            text=${rest%%$'\e'*}
            rest=${rest:${#text}}
            for ((i = 0; i < ${#text}; i++)); do
                glyph=${text:i:1}
                case $glyph in
                " ") colour_name "$bg" ;;
                "█") colour_name "$fg" ;;
                *)
                    colour_name "$fg"
                    [ "$shown" != . ] || colour_name "$bg"
                    ;;
                esac
                shows_at+=("$shown")
            done
        fi
    done
}
pane_board() {  # [target]
    local lines board="" by bx at
    mapfile -t lines <<<"$(pane_colours "${1:-t}")"
    for by in $(seq 0 9); do
        at=${middle_of[$((by * 10))]}
        row_shows "${lines[$((${at#* } - 1))]:-}"
        for bx in $(seq 0 9); do
            at=${middle_of[$((by * 10 + bx))]}
            board+=${shows_at[${at% *}]:-.}
        done
    done
    echo "$board"
}
# The same from a headless screenshot of the board: the pixel at each cell's middle.
png_board() {
    convert "$1" -depth 8 txt:- | awk '
        NR > 1 { split($1, xy, /[,:]/); at[xy[1] "," xy[2]] = $3 }
        END {
            for (cell = 0; cell < 100; cell++) {
                c = at[(25 + 20 * (cell % 10)) "," (23 + 16 * int(cell / 10))]
                printf "%s", c == "#5555FF" ? "B" : c == "#FF5555" ? "R" : "."
            }
            print ""
        }'
}
discs() { local only=${1//./}; echo ${#only}; }
# A cell where the player may place a disc: empty, and the end of a line of the other's discs
# closed by one of the player's own.
legal() {  # board cell me them
    local board=$1 cell=$2 me=$3 them=$4 dr dc
    [ "${board:$cell:1}" = . ] || return 1
    for dr in -1 0 1; do
        for dc in -1 0 1; do
            [ "$dr$dc" != 00 ] || continue
            local r=$((cell / 10 + dr)) c=$((cell % 10 + dc)) seen=0
            while [ $r -ge 0 ] && [ $r -lt 10 ] && [ $c -ge 0 ] && [ $c -lt 10 ] && [ "${board:$((r * 10 + c)):1}" = "$them" ]; do
                r=$((r + dr)) c=$((c + dc)) seen=$((seen + 1))
            done
            if [ $seen -gt 0 ] && [ $r -ge 0 ] && [ $r -lt 10 ] && [ $c -ge 0 ] && [ $c -lt 10 ] &&
                [ "${board:$((r * 10 + c)):1}" = "$me" ]; then
                return 0
            fi
        done
    done
    return 1
}
# The player's turn has come: the computer has placed its disc and no longer computes.
computer_moved() {
    local now
    now=$(pane_board)
    [ "$(discs "$now")" -eq $(($1 + 2)) ] && ! pane_has t COMPUTING
}

# The title, VGA, colours 9 and 12, one player.
to_first_colour t 2
colours_to_board_in t 1
wait_until "the four discs of a new game" eval '[ "$(discs "$(pane_board)")" = 4 ]'

cursor=44
for round in $(seq "$rounds"); do
    board=$(pane_board)
    target=""
    for cell in $(seq 0 99); do
        if legal "$board" "$cell" B R; then target=$cell; break; fi
    done
    [ -n "$target" ] || fail "round $round: no cell for player 1 on $board"
    # One key at a time, each once the box has moved for the one before.
    for key in $(arrows "$cursor" "$target"); do
        before=$(pane_colours t)
        tm send-keys -t t "$key"
        [ "$key" = Enter ] || wait_until "the cursor box to move for $key in round $round" eval '[ "$(pane_colours t)" != "$before" ]'
    done
    cursor=$target
    wait_until "round $round: the player's disc on cell $target, then the computer's" computer_moved "$(discs "$board")"
done

final=$(pane_board)
tm send-keys -t t Escape
wait_until "korvane to end" ended
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after Esc: $(cat "$work/stderr")"
check_given_back t "" "$work/before" "$work/after"

# A headless replay of a recording: its status, and its stderr in FILE.err.
replay() {  # recording screenshot
    local status=0
    "$korvane" --display headless --replay "$1" --screenshot "$2" 2>"$2.err" || status=$?
    echo "$status"
}
# The recording with its end line made again: CALLS more calls, the checksum of its lines.
reseal() {  # from to calls
    local count sum=2166136261 byte
    head -n -1 "$1" >"$2"
    count=$(awk '$1 == "end" { print $2 }' "$1")
    for byte in $(od -An -v -tu1 "$2"); do
        sum=$((((sum ^ byte) * 16777619) & 0xFFFFFFFF))
    done
    printf 'end %d %08x\n' $((count + $3)) "$sum" >>"$2"
}

rec=$work/game.rec
[ -s "$rec" ] || fail "no recording written"
grep -Eq '^pn' "$rec" || fail "the computer never tried a cell: $(cat "$rec")"
status=$(replay "$rec" "$work/whole.png")
[ "$status" = 0 ] || fail "the whole recording replays with status $status: $(cat "$work/whole.png.err")"
[ "$(od -An -tx1 -N8 "$work/whole.png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the replay wrote no screenshot"

# Cut before its last call, the Esc at the player's turn, the recording shows the last board.
last=$(tail -n 2 "$rec" | head -n 1)
[[ "$last" == "w: Esc @"* ]] || fail "the recording does not end with Esc at an idle wait: '$last'"
{ head -n -2 "$rec"; tail -n 1 "$rec"; } >"$work/uncut.rec"
reseal "$work/uncut.rec" "$work/cut.rec" -1
status=$(replay "$work/cut.rec" "$work/cut.png")
if [ "$status" != 3 ] || ! grep -q "used up while the program waits for a key" "$work/cut.png.err"; then
    fail "the cut recording replays with status $status: $(cat "$work/cut.png.err")"
fi
replayed=$(png_board "$work/cut.png")
[ "$replayed" = "$final" ] || fail "the replay shows another board:
pane   $final
replay $replayed"

# The first reading of the clock one tick later: the computer's trials, and so its moves or
# their number, are not the recorded ones.
awk 'done == 0 && match($0, /(^clock |@)[0-9]+$/) {
        at = RSTART + ($0 ~ /^clock / ? 6 : 1)
        $0 = substr($0, 1, at - 1) (substr($0, at) + 1); done = 1
    } { print }' "$work/cut.rec" >"$work/shifted-unsealed.rec"
cmp -s "$work/cut.rec" "$work/shifted-unsealed.rec" && fail "no clock reading in the recording"
reseal "$work/shifted-unsealed.rec" "$work/shifted.rec" 0
status=$(replay "$work/shifted.rec" "$work/shifted.png")
shifted=$(png_board "$work/shifted.png")
if [ "$status" = 3 ] && grep -q "used up while the program waits for a key" "$work/shifted.png.err" &&
    [ "$shifted" = "$final" ]; then
    fail "a clock one tick later replays the same game"
fi
# Replayed in the terminal at its pace and recorded again, then played on: one recording of
# the whole, the replayed lines as they were and then the player's. The q typed while the
# replay goes on is the player's, kept from the game; once the replay is used up, q quits.
write_run_script "$work/again.sh" 2 \
    "\"$korvane\" --display terminal --replay \"$work/cut.rec\" --record \"$work/again.rec\""
tm new-session -d -s a -x "$columns" -y "$rows" -e COLORTERM=truecolor -e KORVANE_TERMINAL_GRAPHICS= \
    "bash --noprofile --norc $work/again.sh"
wait_until "the replay to reach the last board" eval '[ "$(pane_board a)" = "$final" ]'
quit_when_played_on() { [ -f "$work/status2" ] || { tm send-keys -t a q && false; }; }
wait_until "q to end the game played on after the replay" quit_when_played_on
[ "$(cat "$work/status2")" = 0 ] || fail "the replay played on ends with status $(cat "$work/status2"): $(cat "$work/stderr2")"
check_given_back a "the replay's " "$work/before2" "$work/after2"
again=$work/again.rec
cmp -s <(head -n -1 "$work/cut.rec") <(head -n -2 "$again") ||
    fail "recorded again, the replay is not the recording it replayed: $(diff <(head -n -1 "$work/cut.rec") <(head -n -2 "$again") | head -n 20)"
grep -Eq '^w: "q+" @\+[0-9]+$' <<<"$(tail -n 2 "$again" | head -n 1)" ||
    fail "the player's q is not the last call recorded: $(tail -n 3 "$again")"
status=$(replay "$again" "$work/again.png")
[ "$status" = 0 ] || fail "the recording of the replay played on replays with status $status: $(cat "$work/again.png.err")"

echo "ok: $rounds rounds recorded, $(wc -c <"$rec") bytes; replayed to $final;" \
    "one tick later: status $status, $(head -c 200 "$work/shifted.png.err")"
