#!/usr/bin/env bash
# Our TMPGEnc's VCD encode against `ffmpeg -target pal-vcd`, side by side on the generated 150 s
# disc: frames per second, PSNR against the source, and the encode time of the six motion-search
# names (which should run from fast to slow).
# Usage: bench/encode_bench.sh [BUILD_DIR] [DISCS_DIR] [SECONDS] [ROUNDS]
#   BUILD_DIR  default build (its app/ folder holds dvd2avi and TMPGEnc)
#   DISCS_DIR  default /tmp/discs-long (made with MAKE_LONG_DISC=1 when missing)
#   SECONDS    length of the encoded range, default 60
#   ROUNDS     default 5: each round runs ffmpeg and the six names once, in turn, so that all of
#              them meet the same state of a shared machine; medians over the rounds are printed
# Speed is given from CPU time (user + system: on a shared machine wall time is mostly the other
# users) and from wall time; "ratio" is ffmpeg's time over ours, taken round by round, median (above
# 1: ours is faster). PSNR (luma and all planes) is of the first SECONDS of each output against the
# source, both scaled to 352x288 the same way (bicubic, as ffmpeg's own scaling does it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
discs=${2:-/tmp/discs-long}
secs=${3:-60}
rounds=${4:-5}
app=$build/app
[ -d "$discs/long/VIDEO_TS" ] || MAKE_LONG_DISC=1 "$here/../tests/discs/make-test-discs.sh" "$discs"
vob=$(ls "$discs"/long/VIDEO_TS/VTS_01_1.VOB)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
speeds=(Fast MotionEstimate FastWide Normal Slow HighCQ)

"$app/dvd2avi/dvd2avi" -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "-if=[$vob]" "-of=[$work/riped]" -exit >/dev/null
ffmpeg -v error -nostdin -i "$vob" -t "$secs" -vn -ac 2 -ar 44100 -c:a pcm_s16le "$work/riped.wav"
frames=$((secs * 25))

# The batch list of each name: one VCD PAL job (the same bytes the program's batch writer produces).
for speed in "${speeds[@]}"; do
  mkdir -p "$work/$speed"
  cp "$app/TMPGEnc/TMPGEnc" "$work/$speed/"
  sed -e "s|@SPEED|MPEGVideoEncoder_MotionSearchSpeed_$speed|" -e "s|@V|$work/riped.d2v|" -e "s|@A|$work/riped.wav|" \
      -e "s|@E|$secs|" -e "s|@O|$work/$speed.mpg|" "$here/encode_vcd_pal.tbe.in" | sed 's/$/\r/' > "$work/$speed/CurrentBatch.tbe"
done

psnr() {  # psnr OUT.mpg: average luma/all PSNR of the first $secs seconds against the source
  ffmpeg -nostdin -i "$1" -i "$vob" -t "$secs" -lavfi "[1:v]scale=352:288:flags=bicubic[r];[0:v][r]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR y:\([0-9.]*\).*average:\([0-9.]*\).*/y \1 all \2/p' | tail -1
}
# run NAME CMD...: appends "NAME cpu wall" of one run to $work/times
run() {
  local name=$1; shift
  /usr/bin/time -f "%U %S %e" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk -v n="$name" '{ print n, $1 + $2, $3 }' "$work/t" >> "$work/times"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

: > "$work/times"
for ((r = 1; r <= rounds; r++)); do
  run ffmpeg ffmpeg -v error -nostdin -y -i "$vob" -t "$secs" -target pal-vcd "$work/ffmpeg.mpg"
  for speed in "${speeds[@]}"; do run "$speed" "$work/$speed/TMPGEnc" /Batch /Close; done
done

# med NAME COLUMN: median of one figure; ratio NAME COLUMN: median of ffmpeg/NAME round by round
med() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/times" | median; }
ratio() {
  awk -v n="$1" -v c="$2" '$1 == "ffmpeg" { f[++i] = $c } $1 == n { o[++j] = $c } END { for (k = 1; k <= j; k++) print f[k] / o[k] }' \
    "$work/times" | median
}
fps() { awk -v f="$frames" -v t="$1" 'BEGIN { printf "%.1f", f / t }'; }

echo "$secs s ($frames frames), $rounds rounds, medians"
printf '%-15s %7s %7s %9s %7s %7s %9s  %s\n' encoder cpu_s cpu_fps ratio wall_s fps ratio PSNR
c=$(med ffmpeg 2); w=$(med ffmpeg 3)
printf '%-15s %7.2f %7s %9s %7.2f %7s %9s  %s\n' "ffmpeg pal-vcd" "$c" "$(fps "$c")" - "$w" "$(fps "$w")" - "$(psnr "$work/ffmpeg.mpg")"
prev=0 order=ok
for speed in "${speeds[@]}"; do
  c=$(med "$speed" 2); w=$(med "$speed" 3)
  printf '%-15s %7.2f %7s %9.2f %7.2f %7s %9.2f  %s\n' "$speed" "$c" "$(fps "$c")" "$(ratio "$speed" 2)" "$w" "$(fps "$w")" \
    "$(ratio "$speed" 3)" "$(psnr "$work/$speed.mpg")"
  awk -v a="$prev" -v b="$c" 'BEGIN { exit !(b > a) }' || order="NOT ordered (at $speed)"
  prev=$c
done
echo "CPU time from Fast to HighCQ: $order"
