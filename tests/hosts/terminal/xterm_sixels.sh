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
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    kill "${term:-}" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

KORVANE_TERMINAL_GRAPHICS=sixels xterm -ti vt340 -xrm 'XTerm*allowSendEvents: true' -geometry 100x40 \
    -e "$korvane" --display terminal 2>/dev/null &
term=$!
window=$(xdotool search --sync --pid "$term" | head -1)
sleep 0.5
keys=(space "$video")
for digit in $(echo "$first" | grep -o .); do keys+=("$digit"); done
keys+=(Return)
for digit in $(echo "$second" | grep -o .); do keys+=("$digit"); done
keys+=(Return 2)
for key in "${keys[@]}"; do
    xdotool key --window "$window" "$key"
    sleep 0.3
done
sleep 1
import -window "$window" "$work/shot.png"
convert "$work/shot.png" -format %c histogram:info:- >"$work/colours"

# A channel as a sixel register holds it and xterm shows it again.
shown() { echo $(((($1 * 100 + 127) / 255 * 255 + 50) / 100)); }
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
done < <(sed 's/:/ /' "$work/colours")
palette() {
    case $1 in
    0) echo 0,0,0 ;; 9) echo 85,85,255 ;; 12) echo 255,85,85 ;; 15) echo 255,255,255 ;;
    *) fail "no colour $1 in this test" ;;
    esac
}
for colour in "$first" "$second"; do
    IFS=, read -r r g b <<<"$(palette "$colour")"
    want="($(shown "$r"),$(shown "$g"),$(shown "$b"))"
    count=$(grep -F " $want " "$work/colours" | awk '{print $1}' | tr -d :)
    [ "${count:-0}" -gt 300 ] || fail "colour $colour $want shows on only ${count:-0} pixels"
done
echo "ok: video $video, colours $first and $second"
