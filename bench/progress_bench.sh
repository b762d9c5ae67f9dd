#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How good the time-left figures are: one whole "Make Bin/Cue Image" VCD run through tarnwick-cli
# on a 3-minute PAL disc, with standard output on a terminal (so every percent redraws the
# progress line), each redraw time-stamped. It reports
#   - the whole run's time left as the run went (one line per 5% of the run),
#   - how often the estimate rose from one redraw to the next,
#   - the last estimate made after half the run against the time the run really still took,
#   - each step's share of the run (to compare with the weights in src/run/run_progress.cpp).
#
# Usage: bench/progress_bench.sh [APP_DIR] [QUALITY]
#        APP_DIR: the application folder (default build/app); QUALITY: --quality value (normal).
# Environment: DISC (default /tmp/discs-3min/threemin, authored with ffmpeg and dvdauthor when
#              missing); REPEAT (runs, default 3: the table is printed for the first, the summary
#              for each; the machine's load moves the figures, so look at all of them).
set -euo pipefail
export TARNWICK_NO_POWEROFF=1 LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
app=$(cd "${1:-$root/build/app}" && pwd)
quality=${2:-normal}
disc=${DISC:-/tmp/discs-3min/threemin}
for t in ffmpeg dvdauthor script stdbuf; do
  command -v $t >/dev/null || { echo "progress_bench.sh: $t missing" >&2; exit 1; }
done

# --- a 180 s PAL 4:3 title with AC3 audio and moving pictures ----------------------------------------
if [ ! -d "$disc/VIDEO_TS" ]; then
  mkdir -p "$(dirname "$disc")"
  tmp=$(mktemp -d)
  ffmpeg -loglevel error -f lavfi -i "testsrc2=size=720x576:rate=25:duration=180" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=180" \
    -target pal-dvd -aspect 4:3 -acodec ac3 -ab 192k "$tmp/t.mpg"
  cat > "$tmp/disc.xml" <<XML
<dvdauthor dest="$disc">
  <vmgm/>
  <titleset><titles>
    <video format="pal" aspect="4:3"/>
    <audio lang="en"/>
    <pgc><vob file="$tmp/t.mpg" chapters="0,1:00,2:00"/></pgc>
  </titles></titleset>
</dvdauthor>
XML
  VIDEO_FORMAT=PAL dvdauthor -x "$tmp/disc.xml" >"$tmp/author.log" 2>&1 || { cat "$tmp/author.log" >&2; exit 1; }
  rm -rf "$tmp"
fi

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
repeat=${REPEAT:-3}

for round in $(seq 1 "$repeat"); do
echo "=== run $round of $repeat"
rm -rf "$work/out"; mkdir -p "$work/out"

# --- the run, on a terminal, every redraw time-stamped -----------------------------------------------
cmd="'$app/tarnwick-cli' convert --drive '$disc' --type VCD --split none --output image --quality '$quality' --folder '$work/out' --name film"
t0=$(date +%s.%N)
script -qfec "$cmd" /dev/null | stdbuf -o0 tr '\r' '\n' |
  while IFS= read -r line; do printf '%s %s\n' "$(date +%s.%N)" "$line"; done > "$work/log"
t1=$(date +%s.%N)
grep -q 'Process Complete' "$work/log" || { cat "$work/log" >&2; echo "progress_bench.sh: the run failed" >&2; exit 1; }

awk -v t0="$t0" -v t1="$t1" -v table=$([ "$round" = 1 ] && echo 1 || echo 0) '
  function secs(s,   n, a) { n = split(s, a, ":"); return n == 3 ? a[1] * 3600 + a[2] * 60 + a[3] : a[1] * 60 + a[2] }
  { t = $1 - t0; $1 = ""; sub(/^ /, "") }
  /^Step [0-9]: / && !/: DONE/ { n = substr($0, 6, 1); start[n] = t; name[n] = $0 }
  /: DONE/ { n = substr($0, 6, 1); dur[n] = t - start[n] }
  index($0, "% of the run, about ") {
    s = $0; sub(/.*\(/, "", s)                   # "37% of the run, about 2:10 left)"
    p = s; sub(/%.*/, "", p)
    l = s; sub(/.*about /, "", l); sub(/ left.*/, "", l)
    k++; T[k] = t; P[k] = p + 0; L[k] = secs(l)
  }
  END {
    total = t1 - t0
    printf "run: %.1f s wall, %d estimates of the time left\n\n", total, k
    if (table) printf "%8s %6s %11s %11s %7s\n", "at (s)", "run %", "left (est)", "left (real)", "error"
    shown = -5
    for (i = 1; i <= k; i++) {
      real = total - T[i]
      err[i] = (real > 0) ? 100 * (L[i] - real) / real : 0
      if (table && (P[i] >= shown + 5 || i == k)) {
        printf "%8.1f %5d%% %10ds %10.1fs %+6.0f%%\n", T[i], P[i], L[i], real, err[i]
        shown = P[i]
      }
      if (i > 1 && L[i] > L[i - 1]) rises++
      if (!half && T[i] >= total / 2) half = i
      # the second half, while at least 2 s are left (whole-second figures say little below)
      if (T[i] >= total / 2 && real >= 2) { n2++; e = err[i] < 0 ? -err[i] : err[i]; if (e > worst) worst = e; sum += e }
    }
    printf "\nestimate rose %d times in %d redraws (by whole seconds)\n", rises, k - 1
    if (half)
      printf "first estimate after half the run: at %.1f s said %d s left, really %.1f s: error %+.0f%%\n",
             T[half], L[half], total - T[half], err[half]
    if (n2)
      printf "estimates in the second half with >= 2 s left: %d, mean |error| %.0f%%, worst %.0f%%\n", n2, sum / n2, worst
    printf "\nstep shares:"
    for (n = 1; n <= 6; n++) if (n in dur) printf " s%d=%.1fs(%.0f%%)", n, dur[n], 100 * dur[n] / total
    printf "\n"
  }' "$work/log"
done
