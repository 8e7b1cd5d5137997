#!/usr/bin/env bash
# The resident memory of korvane at the board beside the bare SDL program's, mapping by
# mapping (/proc/PID/smaps), both on one private Xvfb in the same run, after the keys the
# benchmark types. Prints kB per group of mappings and the peak (VmHWM) of each.
#
#   bench/window/memory_by_mapping.sh [--sections] [BUILD_DIR]     (default build/default)
#
# --sections adds libstdc++'s resident kB by ELF section (from /proc/PID/pagemap), in the
# game and in a C++ program that only makes a string and waits (built here with c++).
set -euo pipefail
sections=
if [ "${1:-}" = --sections ]; then
  sections=yes
  shift
fi
build=${1:-build/default}
game=$build/src/hosts/korvane
bare=$build/bench/window/korvane_bench_window_bare
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || { echo "memory_by_mapping.sh: needs $tool" >&2; exit 1; }
done
[ -x "$game" ] && [ -x "$bare" ] || { echo "memory_by_mapping.sh: build $game and $bare first" >&2; exit 1; }

display=:$((600 + $$ % 300))
Xvfb "$display" -screen 0 1440x1080x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
unset WAYLAND_DISPLAY
sleep 1

window_of() { xdotool search --sync --pid "$1" | head -n 1; }
keys() {  # window keys...
  local window=$1
  shift
  for k in "$@"; do
    xdotool windowfocus --sync "$window" key --delay 30 $k
    sleep 0.4
  done
}
"$bare" >/dev/null 2>&1 &
floor=$!
pids+=("$floor")
keys "$(window_of "$floor")" "space space"
"$game" --display window >/dev/null 2>&1 &
korvane=$!
pids+=("$korvane")
game_window=$(window_of "$korvane")
sleep 0.5
keys "$game_window" space 2 "1 2 Return 9 Return" 2 "Right Return"
sleep 1.5  # a refused move shows its message for a second

# kB of Rss (and of Private_Dirty) per group of mappings.
groups() {
  awk '
    function group(path) {
      if (path ~ /libstdc\+\+|libgcc_s/) return "C++ runtime (libstdc++, libgcc_s)"
      if (path ~ /libchafa|libglib|libpcre2|libtinfo|korvane-terminal/) return "terminal host (libchafa, GLib, pcre2, tinfo)"
      if (path ~ /libpng|libz\.so/) return "libpng, zlib"
      if (path ~ /libSDL2/) return "SDL"
      if (path ~ /libm\.so/) return "libm"
      if (path == "[heap]") return "heap"
      if (path == "[stack]") return "stack"
      if (path ~ /\/(korvane|korvane_bench_window_bare)$/) return "the program itself"
      return "everything else"
    }
    /^[0-9a-f]+-[0-9a-f]+ / { g = group(NF >= 6 ? $6 : "") ; next }
    /^Rss:/ { rss[g] += $2 }
    /^Private_Dirty:/ { dirty[g] += $2 }
    END {
      split("C++ runtime (libstdc++, libgcc_s)|terminal host (libchafa, GLib, pcre2, tinfo)|libpng, zlib|SDL|libm|heap|stack|the program itself|everything else", all, "|")
      for (i in all) printf "%s\t%d\t%d\n", all[i], rss[all[i]], dirty[all[i]]
    }' "/proc/$1/smaps"
}
peak() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
groups "$korvane" | sort >"/tmp/korvane-mem-$$.game"
groups "$floor" | sort >"/tmp/korvane-mem-$$.floor"
game_peak=$(peak "$korvane") floor_peak=$(peak "$floor")
printf '%-46s %9s %9s %9s %13s\n' "resident kB at the board" game floor more "game's dirty"
join -t $'\t' "/tmp/korvane-mem-$$.game" "/tmp/korvane-mem-$$.floor" |
  awk -F '\t' '{ printf "%d\t%-46s %9d %9d %9d %13d\n", $2 - $4, $1, $2, $4, $2 - $4, $3 }' | sort -rn | cut -f 2-
rm -f "/tmp/korvane-mem-$$.game" "/tmp/korvane-mem-$$.floor"
awk -v g="$game_peak" -v f="$floor_peak" 'BEGIN { printf "%-46s %9d %9d %9d   ratio %.2f x\n", "peak (VmHWM)", g, f, g - f, g / f }'
[ -n "$sections" ] || exit 0

# Resident kB of a library's mappings by ELF section: each present page counts for the
# section it overlaps most.
by_section() {  # pid library-pattern
  local pid=$1 path
  path=$(awk -v p="$2" '$6 ~ p { print $6; exit }' "/proc/$pid/maps")
  {
    readelf -SW "$path" | sed -n 's/^ *\[ *[0-9]*\] *\([^ ]*\) *[A-Z_]* *\([0-9a-f]*\) [0-9a-f]* \([0-9a-f]*\) .*/\1 \2 \3/p' |
      while read -r name address size; do echo "section $name $((16#$address)) $((16#$size))"; done
    # The first mapping starts at the file's address 0: the others lie as far from it.
    local base=
    awk -v p="$path" '$6 == p { split($1, r, "-"); print r[1], r[2] }' "/proc/$pid/maps" |
      while read -r start end; do
        start=$((16#$start)) end=$((16#$end))
        base=${base:-$start}
        dd if="/proc/$pid/pagemap" bs=8 skip=$((start / 4096)) count=$(((end - start) / 4096)) 2>/dev/null |
          od -An -v -tx8 -w8 | awk -v s=$((start - base)) '{ print "page", s + (NR - 1) * 4096, (substr($1, 1, 1) ~ /[89a-f]/) }'
      done
  } | awk '
    $1 == "section" && $3 > 0 { n++; name[n] = $2; lo[n] = $3; hi[n] = $3 + $4 }
    $1 == "page" && $3 == 1 {
      a = $2; best = "(between sections)"; most = 0
      for (i = 1; i <= n; i++) {
        o = (hi[i] < a + 4096 ? hi[i] : a + 4096) - (lo[i] > a ? lo[i] : a)
        if (o > most) { most = o; best = name[i] }
      }
      kb[best] += 4
    }
    END { for (k in kb) printf "%s\t%d\n", k, kb[k] }' | sort
}
idle=$(mktemp -d)
pids+=(0)
printf '#include <string>\n#include <unistd.h>\nint main(int argc, char**) { std::string s(argc * 40u, 0); pause(); return s[0]; }\n' |
  c++ -O2 -x c++ - -o "$idle/idle"
"$idle/idle" &
pids[-1]=$!
sleep 0.5
by_section "$korvane" libstdc >"$idle/game"
by_section "${pids[-1]}" libstdc >"$idle/idle.kb"
echo
printf '%-46s %9s %9s\n' "libstdc++ resident kB by section" game "idle C++"
join -t $'\t' -a 1 -a 2 -e 0 -o 0,1.2,2.2 "$idle/game" "$idle/idle.kb" |
  awk -F '\t' '{ printf "%d\t%-46s %9d %9d\n", $2, $1, $2, $3; g += $2; i += $3 } END { printf "0\t%-46s %9d %9d\n", "all", g, i }' |
  sort -rn | cut -f 2-
rm -rf "$idle"
