#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Our TMPGEnc against `ffmpeg -target pal-vcd|pal-svcd` and mjpegtools' mpeg2enc, on the natural
# benchmark film (bench/make_natural_film.sh: photographs with pans, zooms, cuts, crossfades,
# grain): speed, CPU use, PSNR and SSIM of each of the six motion-search names, VCD and SVCD.
# Usage: bench/encode_bench.sh [BUILD_DIR] [SECONDS] [ROUNDS] [TYPES]
#   BUILD_DIR  default build (its app/ folder holds dvd2avi and TMPGEnc)
#   SECONDS    length of the encoded range, default 60
#   ROUNDS     default 3: each round runs ffmpeg and the six names once, in turn, so that all of
#              them meet the same state of a shared machine; medians are printed (mpeg2enc, ten
#              times slower, runs in the first round only)
#   TYPES      default "VCD SVCD"
# Environment: FILM_CACHE (where make_natural_film.sh keeps the film, default
# /tmp/tarnwick-bench); TMPGENC_THREADS is passed on to our encoder; INSTR_SECONDS=N adds a Ginstr
# column: the instructions (valgrind's callgrind, independent of the machine's load) of each
# encode of the first N seconds, and the ladder is checked on them as well.
# Columns: cpu_s = user + system time; cpu% = cpu_s / wall; wall_s; "x ffmpeg" = ffmpeg's wall
# over ours, round by round, median (above 1: ours is faster); kbit/s = the video stream's
# average rate (a larger stream is no fair win); PSNR (luma, all planes) and SSIM (all planes) of
# each output against the source scaled to the output size bicubically (the scaler ffmpeg and
# mpeg2enc's feed use, so it favours them and any bicubic output), then PSNR and SSIM against the
# source scaled with Lanczos (a sharper filter none of them uses).
# The same rate for all: VCD is 1150 kbit/s CBR everywhere; for SVCD ffmpeg's pal-svcd target
# (2040 kbit/s VBR, 2516 peak) and mpeg2enc get our profile's 2520 kbit/s CBR, with the target's
# VBV buffer (224 KiB). "ffmpeg+matrices" is the same ffmpeg run given the profile's quantiser
# matrices (its inter matrix weights the high frequencies up to 33/16, where ffmpeg's default is
# flat): that row compares the encoders with everything held equal but the encoder itself.
# mpeg2enc gets the same source through ffmpeg (bicubic scaling, yuv4mpegpipe), its time includes
# that decoding; it is installed (Debian mjpegtools) when missing and we are root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
secs=${2:-60}
rounds=${3:-3}
types=${4:-VCD SVCD}
app=$build/app
cache=${FILM_CACHE:-/tmp/tarnwick-bench}
"$here/make_natural_film.sh" "$cache"
if ! command -v mpeg2enc >/dev/null; then
  [ "$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mjpegtools >/dev/null
fi
vob=$cache/natural-pal/VIDEO_TS/VTS_01_1.VOB
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
speeds=(Fast MotionEstimate FastWide Normal Slow HighCQ)

"$app/dvd2avi/dvd2avi" -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "-if=[$vob]" "-of=[$work/riped]" -exit >/dev/null
ffmpeg -v error -nostdin -i "$vob" -t "$secs" -vn -ac 2 -ar 44100 -c:a pcm_s16le "$work/riped.wav"
frames=$((secs * 25))

# quality OUT.mpg W H FLAGS: "psnr_y psnr_all ssim" of the first $frames pictures against the
# source scaled with FLAGS (pictures paired by their place in display order: the filters pair by
# time stamp, the streams start late by different amounts and mpeg2enc's bare stream carries no
# time stamps)
quality() {
  ffmpeg -nostdin -i "$1" -i "$vob" -frames:v "$frames" -lavfi \
    "[1:v]setpts=N/(25*TB),scale=$2:$3:flags=$4,split[r1][r2];[0:v]setpts=N/(25*TB),split[o1][o2];[o1][r1]psnr;[o2][r2]ssim" -f null - 2>&1 |
    awk '/PSNR y:/ { for (i = 1; i <= NF; i++) { if ($i ~ /^y:/) y = substr($i, 3); if ($i ~ /^average:/) a = substr($i, 9) } }
         /SSIM Y:/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) s = substr($i, 5) }
         END { printf "%.2f %.2f %.4f\n", y, a, s }'
}
# kbits OUT: the video stream's average rate over the first $frames pictures, kbit/s
kbits() {
  ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" | head -n "$frames" |
    awk '{ s += $1 } END { printf "%.0f\n", s * 8 * 25 / NR / 1000 }'
}
# run NAME CMD...: appends "NAME cpu wall" of one run to $work/times
run() {
  local name=$1; shift
  /usr/bin/time -f "%U %S %e" -o "$work/t" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk -v n="$name" '{ print n, $1 + $2, $3 }' "$work/t" >> "$work/times"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
med() { awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$work/times" | median; }
ratio() {
  awk -v n="$1" '$1 == "ffmpeg" { f[++i] = $3 } $1 == n { o[++j] = $3 } END { for (k = 1; k <= j; k++) print f[k] / o[k] }' \
    "$work/times" | median
}

for type in $types; do
  if [ "$type" = VCD ]; then w=352 h=288 target=(-target pal-vcd) tpl=encode_vcd_pal.tbe.in m2e=(-f 1)
  else
    w=480 h=576 tpl=encode_svcd_pal.tbe.in m2e=(-f 4 -a 2 -b 2520 --cbr)
    target=(-target pal-svcd -b:v 2520k -maxrate:v 2520k -minrate:v 2520k)
  fi
  # batch DIR SPEED SECONDS: TMPGEnc and its batch list in DIR, encoding to DIR.mpg
  batch() {
    mkdir -p "$1"
    cp "$app/TMPGEnc/TMPGEnc" "$1/"
    sed -e "s|@SPEED|MPEGVideoEncoder_MotionSearchSpeed_$2|" -e "s|@V|$work/riped.d2v|" -e "s|@A|$work/riped.wav|" \
        -e "s|@E|$3|" -e "s|@O|$1.mpg|" "$here/$tpl" | sed 's/$/\r/' > "$1/CurrentBatch.tbe"
  }
  for speed in "${speeds[@]}"; do batch "$work/$type-$speed" "$speed" "$secs"; done
  # the profile's matrices (hex, row by row) as ffmpeg's comma lists
  matrix() {
    local hex list="" i
    hex=$(sed -n "/QuantizeMatrix_$1 = {/{n;N;p}" "$here/$tpl" | tr -d '\n}')
    for ((i = 0; i < 128; i += 2)); do list+="${list:+,}$((16#${hex:i:2}))"; done
    echo "$list"
  }
  matrices=(-intra_matrix "$(matrix Intra)" -inter_matrix "$(matrix NonIntra)")
  : > "$work/times"
  : > "$work/instr"
  if [ -n "${INSTR_SECONDS:-}" ]; then
    instr() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ { printf "%.3f\n", $4 / 1e9 }'; }
    echo "ffmpeg $(instr ffmpeg -v error -nostdin -y -i "$vob" -t "$INSTR_SECONDS" "${target[@]}" "$work/i-ffmpeg.mpg")" >> "$work/instr"
    for speed in "${speeds[@]}"; do
      batch "$work/i-$speed" "$speed" "$INSTR_SECONDS"
      echo "$speed $(cd "$work/i-$speed" && instr ./TMPGEnc /Batch /Close)" >> "$work/instr"
    done
  fi
  for ((r = 1; r <= rounds; r++)); do
    run ffmpeg ffmpeg -v error -nostdin -y -i "$vob" -t "$secs" "${target[@]}" "$work/ffmpeg.mpg"
    run ffmpeg+matrices ffmpeg -v error -nostdin -y -i "$vob" -t "$secs" "${target[@]}" "${matrices[@]}" "$work/ffmpeg-m.mpg"
    # mpeg2enc is about ten times slower than the others: one run is enough for its figures
    [ "$r" = 1 ] && run mpeg2enc bash -c "ffmpeg -v error -nostdin -i '$vob' -t $secs -vf scale=$w:$h:flags=bicubic -pix_fmt yuv420p \
        -f yuv4mpegpipe - | mpeg2enc -v 0 ${m2e[*]} -o '$work/mpeg2enc.m2v'"
    for speed in "${speeds[@]}"; do run "$speed" "$work/$type-$speed/TMPGEnc" /Batch /Close; done
  done
  echo "$type PAL, natural film, $secs s ($frames frames), $rounds rounds, medians; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-15s %7s %5s %7s %9s %7s  %7s %7s %7s  %8s %8s %7s\n' encoder cpu_s cpu% wall_s "x ffmpeg" kbit/s PSNR-Y PSNR SSIM \
    PSNR-lz SSIM-lz Ginstr
  for name in ffmpeg ffmpeg+matrices mpeg2enc "${speeds[@]}"; do
    case $name in
      ffmpeg) f=$work/ffmpeg.mpg ;; ffmpeg+matrices) f=$work/ffmpeg-m.mpg ;; mpeg2enc) f=$work/mpeg2enc.m2v ;;
      *) f=$work/$type-$name.mpg ;;
    esac
    c=$(med "$name" 2); wl=$(med "$name" 3)
    read -r qy qa qs < <(quality "$f" $w $h bicubic)
    read -r _ la ls < <(quality "$f" $w $h lanczos)
    gi=$(awk -v n="$name" '$1 == n { print $2 }' "$work/instr")
    printf '%-15s %7.2f %4.0f%% %7.2f %9s %7s  %7s %7s %7s  %8s %8s %7s\n' "$name" "$c" "$(echo "100 * $c / $wl" | bc -l)" "$wl" \
      "$([ "$name" = ffmpeg ] && echo - || printf '%.2f' "$(ratio "$name")")" "$(kbits "$f")" "$qy" "$qa" "$qs" "$la" "$ls" \
      "${gi:--}" |
      tee -a "$work/table-$type"
  done
  # the ladder: each faster name faster (in wall time, and in instructions when counted), each
  # slower name better in PSNR and SSIM
  awk 'NR > 3 { n[++k] = $1; w[k] = $4; p[k] = $8; s[k] = $9; g[k] = $12 }
       END { bad = ""; gbad = ""
             for (i = 1; i < k; i++) {
               if (!(w[i] < w[i + 1])) bad = bad " " n[i] " not faster than " n[i + 1] ";"
               if (!(p[i] < p[i + 1] && s[i] < s[i + 1])) bad = bad " " n[i + 1] " not better than " n[i] ";"
               if (g[i] != "-" && !(g[i] < g[i + 1])) gbad = gbad " " n[i] " not fewer than " n[i + 1] ";"
             }
             print "ladder (wall, PSNR, SSIM):", bad == "" ? "ok" : bad
             if (g[1] != "-") print "ladder (instructions):", gbad == "" ? "ok" : gbad }' "$work/table-$type"
  echo
done
