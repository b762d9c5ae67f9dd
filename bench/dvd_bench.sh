#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shrinking a DVD's video to a size, by every means at hand: our re-encode (TMPGEnc's DVD job:
# MPEG-2 720x576, two passes at the average rate that gives the size), our requantiser
# (m2vshrink), Debian's M2VRequantiser, and `ffmpeg -target pal-dvd` at the same average rate in
# one pass and in two; at several shrink factors (the source video's size over the size wanted).
# Usage: bench/dvd_bench.sh [BUILD_DIR] [VOB] [FACTORS] [ROUNDS]
#   BUILD_DIR  default build (its app/ folder holds dvd2avi, TMPGEnc and m2vshrink)
#   VOB        a PAL title's VOB; default the natural-looking 180 s 16:9 film of
#              bench/make_natural_film.sh (made when missing)
#   FACTORS    default "1.2 1.5 2.0"
#   ROUNDS     default 2: each round runs every shrinker once, in turn, at every factor; medians
# Printed per factor: CPU (user + system) and wall seconds; "x re-enc" = our re-encode's wall
# over this one's, round by round, median (above 1: faster than our re-encode); the size against
# the size wanted, in per cent; the decoder's complaints over the whole output (lines of
# `ffmpeg -v error`); PSNR (luma, all planes) and SSIM of every picture against the source's,
# pictures aligned from the first (time stamps reset: setpts=PTS-STARTPTS on both). The load of
# the machine is printed with each table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
vob=${2:-}
factors=${3:-1.2 1.5 2.0}
rounds=${4:-2}
app=$build/app
if [ -z "$vob" ]; then
  "$here/make_natural_film.sh"
  vob=${TARNWICK_BENCH_CACHE:-/tmp/tarnwick-bench}/natural-wide/VIDEO_TS/VTS_01_1.VOB
fi
command -v M2VRequantiser >/dev/null || { echo "dvd_bench.sh: install Debian's m2vrequantiser" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$app/dvd2avi/dvd2avi" -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "-if=[$vob]" "-of=[$work/riped]" -exit >/dev/null
ffmpeg -v error -nostdin -i "$vob" -vn -c:a ac3 -b:a 384k "$work/riped.ac3"
ffmpeg -v error -nostdin -i "$vob" -map 0:v:0 -c copy -f mpeg2video "$work/source.m2v"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$vob" | tr -dc 0-9)
secs=$(awk -v f="$frames" 'BEGIN { printf "%.2f", f / 25 }')
srcbytes=$(stat -c %s "$work/source.m2v")
wide=$(ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio -of csv=p=0 "$vob" | tr -d ",\n")

# batch F KBITS: the program's DVD job (the bytes its batch writer produces for a PAL 16:9 film,
# made 4:3 for a 4:3 source) at KBITS, writing ours-F.m2v
batch() {
  mkdir -p "$work/ours-$1"
  cp "$app/TMPGEnc/TMPGEnc" "$work/ours-$1/"
  local aspect=()
  [ "$wide" = 16:9 ] || aspect=(-e 's/^JOB.MPEG.Video.AspectRatio = 3/JOB.MPEG.Video.AspectRatio = 2/' -e 's/^\( *Video.AspectRatio = \)3/\18/')
  sed -e 's/|$/\r/' -e "s|/home/ann/Movies/riped.d2v|$work/riped.d2v|" -e "s|/home/ann/Movies/riped.ac3|$work/riped.ac3|" \
      -e "s|/home/ann/Movies/Riped.m2v|$work/reencode-$1.m2v|" -e "s/5403000/$(($2 * 1000))/g" "${aspect[@]}" \
      "$here/../tests/encode/data/dvd_pal_wide.tbe.txt" > "$work/ours-$1/CurrentBatch.tbe"
}

# run NAME CMD...: appends "NAME cpu wall" of one run to $work/times
run() {
  local name=$1; shift
  /usr/bin/time -f "%U %S %e" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk -v n="$name" '{ print n, $1 + $2, $3 }' "$work/t" >> "$work/times"
}
ff1() { ffmpeg -v error -nostdin -y -i "$vob" -an -target pal-dvd -b:v "$2" -f mpeg2video "$work/ffmpeg1-$1.m2v"; }
ff2() {
  ffmpeg -v error -nostdin -y -i "$vob" -an -target pal-dvd -b:v "$2" -pass 1 -passlogfile "$work/pl-$1" -f null - &&
    ffmpeg -v error -nostdin -y -i "$vob" -an -target pal-dvd -b:v "$2" -pass 2 -passlogfile "$work/pl-$1" \
      -f mpeg2video "$work/ffmpeg2-$1.m2v"
}
m2vr() { M2VRequantiser "$2" "$srcbytes" < "$work/source.m2v" > "$work/m2vrequantiser-$1.m2v"; }
export -f ff1 ff2 m2vr
export vob work srcbytes
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
med() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/times" | median; }
ratio() {  # ratio NAME F: median of reencode-F's wall over NAME-F's, round by round
  awk -v p="$1-$2" -v o="reencode-$2" '$1 == p { f[++i] = $3 } $1 == o { g[++j] = $3 } END { for (k = 1; k <= j; k++) print g[k] / f[k] }' \
    "$work/times" | median
}
quality() {  # quality OUT.m2v: "PSNR_y PSNR SSIM" against the source, aligned from the first picture
  ffmpeg -nostdin -i "$1" -i "$vob" -lavfi \
    "[0:v]setpts=PTS-STARTPTS,split[a1][a2];[1:v]setpts=PTS-STARTPTS,split[b1][b2];[a1][b1]psnr;[a2][b2]ssim" -f null - 2>&1 | awk '
    /PSNR y:/ { for (i = 1; i <= NF; i++) { if ($i ~ /^y:/) py = substr($i, 3); if ($i ~ /^average:/) pa = substr($i, 9) } }
    /SSIM Y:/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) s = substr($i, 5) }
    END { printf "%6.2f %6.2f %7.4f", py, pa, s }'
}

: > "$work/times"
for f in $factors; do
  target=$(awk -v s="$srcbytes" -v f="$f" 'BEGIN { printf "%d", s / f }')
  echo "$f $target $(awk -v t="$target" -v s="$secs" 'BEGIN { printf "%d", t * 8 / s / 1000 }')" >> "$work/targets"
  batch "$f" "$(awk -v t="$target" -v s="$secs" 'BEGIN { printf "%d", t * 8 / s / 1000 }')"
done
for ((r = 1; r <= rounds; r++)); do
  while read -r f target kbits; do
    run "reencode-$f" bash -c "cd '$work/ours-$f' && ./TMPGEnc /Batch /Close"
    run "m2vshrink-$f" "$app/m2vshrink/m2vshrink" --size "$target" "$work/source.m2v" "$work/m2vshrink-$f.m2v"
    run "m2vrequantiser-$f" bash -c "m2vr $f $f"
    run "ffmpeg1-$f" bash -c "ff1 $f ${kbits}k"
    run "ffmpeg2-$f" bash -c "ff2 $f ${kbits}k"
  done < "$work/targets"
done

echo "source: $vob ($frames frames, $secs s, $wide); video $srcbytes bytes; $rounds rounds, medians"
while read -r f target kbits; do
  echo
  echo "factor $f: $target bytes, $kbits kbit/s; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-16s %7s %7s %8s %7s %6s  %6s %6s %7s\n' shrinker cpu_s wall_s "x re-enc" size% errors PSNR_y PSNR SSIM
  for e in reencode m2vshrink m2vrequantiser ffmpeg1 ffmpeg2; do
    out=$work/$e-$f.m2v
    size=$(awk -v s="$(stat -c %s "$out")" -v t="$target" 'BEGIN { printf "%+.2f", (s / t - 1) * 100 }')
    errors=$(ffmpeg -v error -nostdin -i "$out" -f null - 2>&1 | grep -vc 'Last message' || true)
    x=-; [ $e = reencode ] || x=$(printf %.2f "$(ratio $e "$f")")
    printf '%-16s %7.2f %7.2f %8s %7s %6s  %s\n' "$e" "$(med "$e-$f" 2)" "$(med "$e-$f" 3)" "$x" "$size" "$errors" "$(quality "$out")"
  done
done < "$work/targets"
