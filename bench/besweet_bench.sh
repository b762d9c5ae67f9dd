#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark: our BeSweet against ffmpeg doing the same conversions of the same DVD audio.
# Usage: bench/besweet_bench.sh [APP_DIR] [DISCS_DIR]
#   APP_DIR    the application folder holding BeSweet/besweet (default: build/app)
#   DISCS_DIR  discs made with MAKE_LONG_DISC=1 (default: /tmp/discs-long, made when missing)
# Sources: the long disc's 150 s title (AC3 0x80) and, when DISCS_DIR/big exists (bench/rip_bench.sh
# authors it: the same VOB looped to 20 minutes), that 20-minute title.
# Conversions, each as the conversion run asks for it and as ffmpeg does it:
#   wav: AC3 -> 44100 Hz stereo 16-bit WAV, normalised to the peak. ffmpeg needs two runs as
#        well: volumedetect for the peak, then the conversion with the volume raised by it.
#   ac3: AC3 -> AC3 at 384 kbit/s, 48000 Hz.
# Prints best-of-3 wall time and CPU time (user + system) of each, the ratios besweet / ffmpeg,
# and the peak resident memory of each (largest of the runs, from /usr/bin/time -v). On a shared,
# loaded machine the CPU times are the steadier figure. Output goes to a scratch folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
app=${1:-$here/../build/app}
discs=${2:-/tmp/discs-long}
besweet=$app/BeSweet/besweet
[ -x "$besweet" ] || { echo "no $besweet: build the besweet_tool target first" >&2; exit 1; }
if [ ! -d "$discs/long" ]; then
  MAKE_LONG_DISC=1 "$here/../tests/discs/make-test-discs.sh" "$discs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure CMD... : sets best wall (s), cpu (s) and peak (kB) over 3 runs
measure() {
  local i t k c
  best=999999 cpu=999999 peak=0
  for i in 1 2 3; do
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    t=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, a, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + a[j]; print s }' "$work/time.txt")
    k=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    c=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    cpu=$(awk -v a="$cpu" -v b="$c" 'BEGIN { print (b < a ? b : a) }')
    peak=$(( k > peak ? k : peak ))
  done
}

# ffmpeg's two-pass normalisation, as one command for the timer.
cat > "$work/ffmpeg_norm.sh" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
in=$1 out=$2
max=$(ffmpeg -hide_banner -nostdin -i "$in" -map 0:i:0x80 -ac 2 -ar 44100 -af volumedetect -f null - 2>&1 |
      awk '/max_volume/ { print $(NF-1) }')
gain=$(awk -v m="$max" 'BEGIN { printf "%.2f", -m - 0.01 }')
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$in" -map 0:i:0x80 -ac 2 -ar 44100 \
       -af "volume=${gain}dB" -c:a pcm_s16le "$out"
SH
chmod +x "$work/ffmpeg_norm.sh"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
row() { # source kind bw bc bk fw fc fk
  printf '%-11s %-4s %8s %8s %6s %8s %8s %6s %10s %10s\n' "$1" "$2" "$3" "$6" "$(ratio "$3" "$6")" "$4" "$7" \
    "$(ratio "$4" "$7")" "$5" "$8"
}
printf '%-11s %-4s %8s %8s %6s %8s %8s %6s %10s %10s\n' source kind bs_wall ff_wall ratio bs_cpu ff_cpu ratio bs_peakkB ff_peakkB
for src in long big; do
  vob=$discs/$src/VIDEO_TS/VTS_01_1.VOB
  [ -f "$vob" ] || continue
  secs=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$vob" | cut -d. -f1)
  measure "$besweet" -core\( -input "$vob" -substream 0x80 -output "$work/b.wav" -2ch \) \
          -ssrc\( --rate 44100 --normalize \) -ota\( -d auto \)
  bw=$best bc=$cpu bk=$peak
  measure "$work/ffmpeg_norm.sh" "$vob" "$work/f.wav"
  row "$src(${secs}s)" wav "$bw" "$bc" "$bk" "$best" "$cpu" "$peak"
  measure "$besweet" -core\( -input "$vob" -substream 0x80 -output "$work/b.ac3" \) -ac3enc\( -b 384 \) -ota\( -d auto \)
  bw=$best bc=$cpu bk=$peak
  measure ffmpeg -hide_banner -loglevel error -nostdin -y -i "$vob" -map 0:i:0x80 -c:a ac3 -b:a 384k -ar 48000 "$work/f.ac3"
  row "$src(${secs}s)" ac3 "$bw" "$bc" "$bk" "$best" "$cpu" "$peak"
done
