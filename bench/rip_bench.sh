#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark: vStrip's rip of one chain against a plain copy (cat) of the title set's VOB bytes.
# Usage: bench/rip_bench.sh [APP_DIR] [DISCS_DIR]
#   APP_DIR    the application folder holding vStrip (default: build/app)
#   DISCS_DIR  discs made with MAKE_LONG_DISC=1 (default: /tmp/discs-long, made when missing)
# Prints, for the small pal169 title, the 150 s long title and a 20-minute "big" title (the long
# title's VOB looped 8 times, authored here once into DISCS_DIR/big): the median wall time and
# CPU time (user + system) of cat and of the rip (which includes indexing the .d2v project) over
# RUNS (default 7) alternating runs, the median of the rip/cat wall-time ratios of those pairs,
# and the peak resident memory of each (from /usr/bin/time -v), so one can see that the rip runs
# near copy speed and that its memory does not grow with the title.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=${1:-$here/../build/app}
discs=${2:-/tmp/discs-long}
if [ ! -d "$discs/long" ]; then
  MAKE_LONG_DISC=1 "$here/../tests/discs/make-test-discs.sh" "$discs"
fi
if [ ! -d "$discs/big/VIDEO_TS" ]; then
  tmpbig=$(mktemp -d)
  ffmpeg -hide_banner -loglevel error -nostdin -y -stream_loop 7 -fflags +genpts \
    -i "$discs/long/VIDEO_TS/VTS_01_1.VOB" -map 0:v -map 0:a -c copy -f dvd "$tmpbig/big.mpg"
  (cd "$tmpbig" && VIDEO_FORMAT=PAL dvdauthor -o "$discs/big" -t -c 0,5:00,10:00,15:00 -f big.mpg \
     && VIDEO_FORMAT=PAL dvdauthor -o "$discs/big" -T) > "$tmpbig/log" 2>&1 || { cat "$tmpbig/log" >&2; exit 1; }
  rm -rf "$tmpbig"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scratch"

# one_run CMD... : wall seconds (to the microsecond: time -v rounds to 10 ms), CPU seconds
# (user + system) and peak kB of one run
one_run() {
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
  t1=$(date +%s.%N)
  awk -F': ' -v w="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }')" '
              /User time|System time/ { c += $2 }
              /Maximum resident set size/ { k = $2 }
              END { print w, c, k }' "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

runs=${RUNS:-7}
printf '%-8s %10s %7s %7s %6s %8s %8s %11s %11s\n' title bytes_in cat_s rip_s ratio cat_cpu rip_cpu cat_peak_kB rip_peak_kB
for title in "pal169 1 1 0xBD 0x80" "long 1 1 0xBD 0x80" "big 1 1 0xBD 0x80"; do
  set -- $title
  disc=$1 vts=$(printf %02d "$2") chain=$3; shift 3
  vobs=("$discs/$disc/VIDEO_TS/VTS_${vts}_"[1-9].VOB)
  printf '%s\r\n' "${vobs[@]}" > "$work/vob.lst"
  bytes=$(cat "${vobs[@]}" | wc -c)
  cat "${vobs[@]}" > /dev/null   # same warm cache for both
  : > "$work/pairs"
  # cat and rip in turn, so both see the same state of the (shared) machine; the ratio is taken
  # pair by pair and the medians are printed
  for ((r = 0; r < runs; r++)); do
    read -r cw cc ck < <(one_run sh -c 'cat "$@" > "'"$work"'/copy.vob"' sh "${vobs[@]}")
    read -r rw rc rk < <(TARNWICK_SCRATCH=$work/scratch one_run "$app/vStrip" "@$work/vob.lst" \
        "-i$discs/$disc/VIDEO_TS/VTS_${vts}_0.IFO" "-o$work/riped.vob" '-$1024' "-2!p$chain" 0xE0 "$@")
    echo "$cw $cc $ck $rw $rc $rk" >> "$work/pairs"
  done
  col() { awk -v c="$1" '{ print $c }' "$work/pairs" | median; }
  ratio=$(awk '{ print ($1 > 0 ? $4 / $1 : 0) }' "$work/pairs" | median)
  peak() { awk -v c="$1" '$c > m { m = $c } END { print m }' "$work/pairs"; }
  printf '%-8s %10s %7.3f %7.3f %6.2f %8s %8s %11s %11s\n' "$disc" "$bytes" "$(col 1)" "$(col 4)" "$ratio" \
    "$(col 2)" "$(col 5)" "$(peak 3)" "$(peak 6)"
done
