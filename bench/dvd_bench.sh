#!/usr/bin/env bash
# The DVD re-encode (TMPGEnc's DVD job: MPEG-2 720x576, two passes at an average rate) against
# `ffmpeg -target pal-dvd` at the same average rate on the same source, one pass and two passes:
# speed, how close each comes to the asked size, and PSNR and SSIM against the source.
# Usage: bench/dvd_bench.sh [BUILD_DIR] [VOB] [KBITS] [ROUNDS]
#   BUILD_DIR  default build (its app/ folder holds dvd2avi and TMPGEnc)
#   VOB        a PAL 4:3 title's VOB; default the natural-looking 120 s film of
#              bench/make_natural_film.sh (made when missing)
#   KBITS      the average video rate, default 3500 (a 2 h 40 min film on a single-layer DVD)
#   ROUNDS     default 3: each round runs the three encoders once, in turn; medians are printed
# Speed is CPU time (user + system) and wall time; "ratio" is ffmpeg's time over ours, taken round
# by round (above 1: ours is faster). Quality: all frames of each output against the source's
# decoded frames (same size, no scaling).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
vob=${2:-}
kbits=${3:-3500}
rounds=${4:-3}
app=$build/app
if [ -z "$vob" ]; then
  "$here/make_natural_film.sh"
  vob=${TARNWICK_BENCH_CACHE:-/tmp/tarnwick-bench}/natural-pal/VIDEO_TS/VTS_01_1.VOB
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rate=$((kbits * 1000))

"$app/dvd2avi/dvd2avi" -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "-if=[$vob]" "-of=[$work/riped]" -exit >/dev/null
ffmpeg -v error -nostdin -i "$vob" -vn -c:a ac3 -b:a 384k "$work/riped.ac3"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$vob" | tr -dc 0-9)
secs=$(awk -v f="$frames" 'BEGIN { printf "%.2f", f / 25 }')

# The program's DVD job (the bytes its batch writer produces for a PAL 16:9 film), made 4:3.
mkdir -p "$work/ours"
cp "$app/TMPGEnc/TMPGEnc" "$work/ours/"
sed -e 's/|$/\r/' -e "s|/home/ann/Movies/riped.d2v|$work/riped.d2v|" -e "s|/home/ann/Movies/riped.ac3|$work/riped.ac3|" \
    -e "s|/home/ann/Movies/Riped.m2v|$work/ours.m2v|" -e "s/5403000/$rate/g" \
    -e 's/^JOB.MPEG.Video.AspectRatio = 3/JOB.MPEG.Video.AspectRatio = 2/' \
    -e 's/^\( *Video.AspectRatio = \)3/\18/' "$here/../tests/encode/data/dvd_pal_wide.tbe.txt" > "$work/ours/CurrentBatch.tbe"

# run NAME CMD...: appends "NAME cpu wall" of one run to $work/times
run() {
  local name=$1; shift
  /usr/bin/time -f "%U %S %e" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk -v n="$name" '{ print n, $1 + $2, $3 }' "$work/t" >> "$work/times"
}
ff1() { ffmpeg -v error -nostdin -y -i "$vob" -an -target pal-dvd -b:v "$rate" -f mpeg2video "$work/ff1.m2v"; }
ff2() {
  ffmpeg -v error -nostdin -y -i "$vob" -an -target pal-dvd -b:v "$rate" -pass 1 -passlogfile "$work/pl" -f null - &&
    ffmpeg -v error -nostdin -y -i "$vob" -an -target pal-dvd -b:v "$rate" -pass 2 -passlogfile "$work/pl" \
      -f mpeg2video "$work/ff2.m2v"
}
export -f ff1 ff2
export vob rate work
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

: > "$work/times"
for ((r = 1; r <= rounds; r++)); do
  run ffmpeg1 bash -c ff1
  run ffmpeg2 bash -c ff2
  run ours "$work/ours/TMPGEnc" /Batch /Close
done

med() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/times" | median; }
ratio() {  # ratio PEER COLUMN: median of PEER/ours round by round
  awk -v p="$1" -v c="$2" '$1 == p { f[++i] = $c } $1 == "ours" { o[++j] = $c } END { for (k = 1; k <= j; k++) print f[k] / o[k] }' \
    "$work/times" | median
}
quality() {  # quality OUT.m2v: "PSNR y Y all A SSIM y Y all A" against the source
  ffmpeg -nostdin -i "$1" -i "$vob" -lavfi "[0:v][1:v]psnr;[0:v][1:v]ssim" -f null - 2>&1 | awk '
    /PSNR/ { for (i = 1; i <= NF; i++) { if ($i ~ /^y:/) py = substr($i, 3); if ($i ~ /^average:/) pa = substr($i, 9) } }
    /SSIM/ { for (i = 1; i <= NF; i++) { if ($i ~ /^Y:/) sy = substr($i, 3); if ($i ~ /^All:/) sa = substr($i, 5) } }
    END { printf "%6.2f %6.2f %7.4f %7.4f", py, pa, sy, sa }'
}
offsize() {  # offsize OUT.m2v: the size against rate x length, in per cent
  awk -v s="$(stat -c %s "$1")" -v r="$rate" -v t="$secs" 'BEGIN { printf "%+.2f", (s * 8 / t / r - 1) * 100 }'
}

echo "source: $vob ($frames frames, $secs s); average video rate $kbits kbit/s; $rounds rounds, medians"
printf '%-22s %7s %7s %7s %7s %7s  %6s %6s %7s %7s\n' encoder cpu_s ratio wall_s ratio size% PSNR_y PSNR SSIM_y SSIM
for e in ffmpeg1 ffmpeg2 ours; do
  case $e in ffmpeg1) label="ffmpeg pal-dvd 1 pass"; out=$work/ff1.m2v ;;
             ffmpeg2) label="ffmpeg pal-dvd 2 pass"; out=$work/ff2.m2v ;;
             ours) label="TMPGEnc DVD job"; out=$work/ours.m2v ;; esac
  if [ $e = ours ]; then rc=-; rw=-; else rc=$(printf %.2f "$(ratio $e 2)"); rw=$(printf %.2f "$(ratio $e 3)"); fi
  printf '%-22s %7.2f %7s %7.2f %7s %7s  %s\n' "$label" "$(med $e 2)" "$rc" "$(med $e 3)" "$rw" "$(offsize "$out")" "$(quality "$out")"
done
