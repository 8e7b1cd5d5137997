#!/usr/bin/env bash
# The board in sixels as xterm shows it (-ti vt340, on a private Xvfb): every pixel of the
# window is a palette colour at the precision sixels carry (whole per cent), and the discs
# are there in their colours.
# Usage: xterm_sixels.sh KORVANE 1|2 COLOUR1 COLOUR2
set -euo pipefail
korvane=$1
video=$2
first=$3
second=$4
work=$(mktemp -d)
# A server of its own: it picks a free display number and writes it once it takes connections.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
# The game and everything xterm started end with it; the server ends last.
cleanup() {
    local pids="${term:-} $(pgrep -P "${term:-0}" || true)"
    # shellcheck disable=SC2086
    kill $pids 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    # shellcheck disable=SC2086
    for _ in $(seq 200); do kill -0 $pids "$xvfb" 2>/dev/null || break; sleep 0.05; done
    # shellcheck disable=SC2086
    kill -KILL $pids "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    kill -0 "$xvfb" 2>/dev/null || echo "Xvfb has ended: $(cat "$work/xvfb.log")" >&2
    if [ -s "$work/log" ]; then
        echo "--- what the game wrote last:" >&2
        tail -c 600 "$work/log" | tr -c '[:print:]\n' '.' >&2
        echo >&2
    fi
    exit 1
}
# Polls until the command succeeds. The deadline is far beyond any wait on a loaded machine:
# reaching it means the condition never came.
wait_until() {  # what-is-waited-for command...
    local what=$1 end=$((SECONDS + 30))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || fail "waited 30 s for $what${seen:+; seen: $seen}"
        kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended while waiting for $what"
        sleep 0.05
    done
}
display_known() { [ -s "$work/display" ]; }
wait_until "Xvfb to name its display" display_known
export DISPLAY=":$(head -1 "$work/display")"
wait_until "Xvfb on $DISPLAY to take connections" eval 'xdpyinfo >/dev/null 2>&1'

# xterm logs what the game writes: the log tells which screen the game waits on.
KORVANE_TERMINAL_GRAPHICS=sixels xterm -ti vt340 -xrm 'XTerm*allowSendEvents: true' -geometry 100x40 \
    -l -lf "$work/log" -e "$korvane" --display terminal 2>/dev/null &
term=$!
# All the windows, then the first: a reader that stops early would kill xdotool.
window=$(xdotool search --sync --pid "$term" 2>"$work/xdotool.err") ||
    fail "no xterm window on $DISPLAY: $(cat "$work/xdotool.err")"
window=${window%%$'\n'*}
viewable() { grep -q "Map State: IsViewable" <<<"$(xwininfo -id "$window")"; }
wait_until "xterm's window to be viewable" viewable
# Text screens come as text: the game has drawn one once its words are written. The game
# keeps keys typed ahead, in order (the PC's buffer holds 15): only those typed before it
# took the terminal are lost. So the rest, on screens drawn in sixels, go at once.
written() { grep -aq -- "$1" "$work/log" 2>/dev/null; }
type_at() {  # text-the-game-waits-with key...
    wait_until "\"$1\" from the game" written "$1"
    shift
    local key
    for key in "$@"; do xdotool key --window "$window" "$key" 2>/dev/null; done
}
digits() { echo "$1" | grep -o .; }
type_at "continue" space
# shellcheck disable=SC2046
type_at "Select Video Type" "$video" $(digits "$first") Return $(digits "$second") Return 2

# A channel as a sixel register holds it and xterm shows it again.
shown() { echo $(((($1 * 100 + 127) / 255 * 255 + 50) / 100)); }
palette() {
    case $1 in
    0) echo 0,0,0 ;; 7) echo 170,170,170 ;; 9) echo 85,85,255 ;; 12) echo 255,85,85 ;; 15) echo 255,255,255 ;;
    *) fail "no colour $1 in this test" ;;
    esac
}
# Pixels of a colour in the last picture taken.
pixels_of() {
    local r g b
    IFS=, read -r r g b <<<"$(palette "$1")"
    grep -F " ($(shown "$r"),$(shown "$g"),$(shown "$b")) " "$work/colours" | awk '{ n += $1 } END { print n + 0 }'
}
# The board is shown: its grey fills much of the window (the colour screen before it is text
# on black), and both players' discs are there in their colours.
discs_shown() {
    import -window "$window" "$work/shot.png" 2>/dev/null || return 1
    convert "$work/shot.png" -format %c histogram:info:- | sed 's/:/ /' >"$work/colours"
    seen="grey on $(pixels_of 7), the discs on $(pixels_of "$first") and $(pixels_of "$second") pixels"
    [ "$(pixels_of 7)" -gt 50000 ] && [ "$(pixels_of "$first")" -gt 300 ] && [ "$(pixels_of "$second")" -gt 300 ]
}
wait_until "the board's grey on more than 50000 pixels, the discs in colours $first and $second on more than 300 each" \
    discs_shown

declare -A allowed
for rgb in 0,0,0 0,0,170 0,170,0 0,170,170 170,0,0 170,0,170 170,85,0 170,170,170 85,85,85 85,85,255 \
    85,255,85 85,255,255 255,85,85 255,85,255 255,255,85 255,255,255; do
    IFS=, read -r r g b <<<"$rgb"
    allowed["$(shown "$r"),$(shown "$g"),$(shown "$b")"]=1
done
while read -r count colour _; do
    rgb=${colour//[()]/}
    IFS=, read -r r g b <<<"$rgb"
    [ -n "${allowed[$rgb]:-}" ] && continue
    # The VGA frame's grey ramp.
    [ "$video" = 2 ] && [ "$r" = "$g" ] && [ "$g" = "$b" ] && continue
    fail "$count pixels of $rgb, which is no palette colour"
done <"$work/colours"
echo "ok: video $video, colours $first and $second"
