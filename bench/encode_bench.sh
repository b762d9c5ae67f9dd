#!/usr/bin/env bash
# Our TMPGEnc's VCD encode against `ffmpeg -target pal-vcd`, side by side on the generated 150 s
# disc: frames per second, PSNR against the source, and the encode time of the six motion-search
# names (which should run from fast to slow).
# Usage: bench/encode_bench.sh [BUILD_DIR] [DISCS_DIR] [SECONDS]
#   BUILD_DIR  default build (its app/ folder holds dvd2avi and TMPGEnc)
#   DISCS_DIR  default /tmp/discs-long (made with MAKE_LONG_DISC=1 when missing)
#   SECONDS    length of the encoded range, default 60
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
discs=${2:-/tmp/discs-long}
secs=${3:-60}
app=$build/app
[ -d "$discs/long/VIDEO_TS" ] || MAKE_LONG_DISC=1 "$here/../tests/discs/make-test-discs.sh" "$discs"
vob=$(ls "$discs"/long/VIDEO_TS/VTS_01_1.VOB)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app"
cp "$app/TMPGEnc/TMPGEnc" "$work/app/"

"$app/dvd2avi/dvd2avi" -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "-if=[$vob]" "-of=[$work/riped]" -exit >/dev/null
ffmpeg -v error -nostdin -i "$vob" -t "$secs" -vn -ac 2 -ar 44100 -c:a pcm_s16le "$work/riped.wav"
frames=$((secs * 25))

psnr() {  # psnr OUT.mpg: average luma/all PSNR of the first $secs seconds against the source
  ffmpeg -nostdin -i "$1" -i "$vob" -t "$secs" -lavfi "[1:v]scale=352:288:flags=bicubic[r];[0:v][r]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR y:\([0-9.]*\).*average:\([0-9.]*\).*/y \1 all \2/p' | tail -1
}
now() { date +%s.%N; }
# CPU seconds (user + system) of a command: the machine is shared, so wall time is noise.
cpu() { /usr/bin/time -f "%U %S" -o "$work/cpu" "$@" >/dev/null; awk '{print $1 + $2}' "$work/cpu"; }

ff_time=$(cpu ffmpeg -v error -nostdin -y -i "$vob" -t "$secs" -target pal-vcd "$work/ffmpeg.mpg")
echo "ffmpeg -target pal-vcd: $(printf %.2f "$ff_time") s CPU, $(echo "$frames / $ff_time" | bc -l | xargs printf %.1f) fps, PSNR $(psnr "$work/ffmpeg.mpg")"

# The batch list: one VCD PAL job (the same bytes the program's batch writer produces).
write_batch() {  # write_batch SPEED
  sed -e "s|@SPEED|$1|" -e "s|@V|$work/riped.d2v|" -e "s|@A|$work/riped.wav|" -e "s|@E|$secs|" \
      -e "s|@O|$work/ours.mpg|" "$here/encode_vcd_pal.tbe.in" | sed 's/$/\r/' > "$work/app/CurrentBatch.tbe"
}

for speed in Fast MotionEstimate FastWide Normal Slow HighCQ; do
  write_batch "MPEGVideoEncoder_MotionSearchSpeed_$speed"
  t=$(cpu "$work/app/TMPGEnc" /Batch /Close)
  echo "ours $speed: $(printf %.2f "$t") s CPU, $(echo "$frames / $t" | bc -l | xargs printf %.1f) fps, speed ratio to ffmpeg $(echo "$ff_time / $t" | bc -l | xargs printf %.2f), PSNR $(psnr "$work/ours.mpg")"
done
