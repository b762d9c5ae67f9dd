#!/usr/bin/env bash
# Benchmark: vStrip's rip of one chain against a plain copy (cat) of the title set's VOB bytes.
# Usage: bench/rip_bench.sh [APP_DIR] [DISCS_DIR]
#   APP_DIR    the application folder holding vStrip (default: build/app)
#   DISCS_DIR  discs made with MAKE_LONG_DISC=1 (default: /tmp/discs-long, made when missing)
# Prints, for the small pal169 title, the 150 s long title and a 20-minute "big" title (the long
# title's VOB looped 8 times, authored here once into DISCS_DIR/big): best-of-5 wall time and
# CPU time (user + system) of cat and of the rip (which includes indexing the .d2v project), their
# ratios, and the peak resident memory of each (from /usr/bin/time -v), so one can see that the
# rip runs near copy speed and that its memory does not grow with the title.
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

# measure CMD... : best wall seconds, best CPU seconds and peak kB over 5 runs
measure() {
  local best=999999 bestcpu=999999 peak=0 i t k c
  for i in 1 2 3 4 5; do
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, a, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + a[j]; print s }' "$work/time.txt")
    k=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    c=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    bestcpu=$(awk -v a="$bestcpu" -v b="$c" 'BEGIN { print (b < a ? b : a) }')
    peak=$(( k > peak ? k : peak ))
  done
  echo "$best $bestcpu $peak"
}

printf '%-8s %10s %7s %7s %6s %8s %8s %6s %11s %11s\n' title bytes_in cat_s rip_s ratio cat_cpu rip_cpu ratio cat_peak_kB rip_peak_kB
for spec in "pal169 1 1 0xBD 0x80" "long 1 1 0xBD 0x80" "big 1 1 0xBD 0x80"; do
  set -- $spec
  disc=$1 vts=$(printf %02d "$2") chain=$3; shift 3
  vobs=("$discs/$disc/VIDEO_TS/VTS_${vts}_"[1-9].VOB)
  printf '%s\r\n' "${vobs[@]}" > "$work/vob.lst"
  bytes=$(cat "${vobs[@]}" | wc -c)
  cat "${vobs[@]}" > /dev/null   # same warm cache for both
  read -r cat_s cat_cpu cat_kb < <(measure sh -c 'cat "$@" > "'"$work"'/copy.vob"' sh "${vobs[@]}")
  read -r rip_s rip_cpu rip_kb < <(TARNWICK_SCRATCH=$work/scratch measure "$app/vStrip" "@$work/vob.lst" \
      "-i$discs/$disc/VIDEO_TS/VTS_${vts}_0.IFO" "-o$work/riped.vob" '-$1024' "-2!p$chain" 0xE0 "$@")
  ratio=$(awk -v a="$rip_s" -v b="$cat_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  cratio=$(awk -v a="$rip_cpu" -v b="$cat_cpu" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '%-8s %10s %7s %7s %6s %8s %8s %6s %11s %11s\n' "$disc" "$bytes" "$cat_s" "$rip_s" "$ratio" \
    "$cat_cpu" "$rip_cpu" "$cratio" "$cat_kb" "$rip_kb"
done
