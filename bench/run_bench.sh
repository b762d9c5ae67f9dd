#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole conversion run against the bare peer pipeline, on the natural benchmark film
# (bench/make_natural_film.sh: photographs with pans, zooms, cuts, crossfades and grain).
#
#   ours: tarnwick-cli convert, "Make Bin/Cue Image", VCD, PAL (rip, frame server, audio, batch
#         list, encode, image), with each step's wall time taken from the time its label and its
#         DONE mark are printed;
#   peer: ffmpeg -target pal-vcd (ntsc-vcd) on the title's VOB files, then vcdxbuild on a minimal
#         description.
#
# Usage: bench/run_bench.sh [APP_DIR]        (APP_DIR: the application folder, default build/app)
# Environment: FILM (natural-pal, the 120 s PAL film, or natural-ntsc, the 60 s NTSC one),
#              FILM_CACHE (where make_natural_film.sh keeps the films, default /tmp/tarnwick-bench),
#              REPEAT (runs of each pipeline, alternated, default 3; the median is reported).
# Prints one line per run and a summary: the ratio of wall times (goal: at most 0.8) and each
# step's share of our run.
set -euo pipefail
export TARNWICK_NO_POWEROFF=1 LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
app=$(cd "${1:-$root/build/app}" && pwd)
cache=${FILM_CACHE:-/tmp/tarnwick-bench}
film=${FILM:-natural-pal}
repeat=${REPEAT:-3}
"$root/bench/make_natural_film.sh" "$cache"
disc="$cache/$film"
format=PAL target=pal-vcd
[ "$film" = natural-ntsc ] && { format=NTSC; target=ntsc-vcd; }
for t in ffmpeg vcdxbuild; do command -v $t >/dev/null || { echo "run_bench.sh: $t missing" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
now() { date +%s.%N; }

# --- ours: one run, its output time-stamped line by line ----------------------------------------
ours() {
  local out="$work/ours" log="$work/ours.log"
  rm -rf "$out"; mkdir -p "$out"
  local t0; t0=$(now)
  "$app/tarnwick-cli" convert --drive "$disc" --type VCD --format "$format" --split none --output image \
      --folder "$out" --name long 2>"$work/ours.err" |
    while IFS= read -r line; do printf '%s %s\n' "$(now)" "$line"; done > "$log"
  local t1; t1=$(now)
  grep -q 'Process Complete' "$log" || { cat "$log" "$work/ours.err" >&2; echo "run_bench.sh: our run failed" >&2; exit 1; }
  # step shares: from a label to its DONE mark
  awk -v t0="$t0" -v t1="$t1" '
    { t = $1; $1 = ""; sub(/^ /, "") }
    /^Step [0-9]: / && !/: DONE$/ { n = substr($0, 6, 1); start[n] = t; name[n] = $0 }
    /: DONE$/ { n = substr($0, 6, 1); dur[n] = t - start[n] }
    END {
      printf "ours %.2f", t1 - t0
      for (n = 1; n <= 6; n++) if (n in dur) printf " s%d=%.2f", n, dur[n]
      printf "\n"
    }' "$log"
}

# --- peer: ffmpeg on the VOBs, then vcdxbuild -------------------------------------------------------
peer() {
  local out="$work/peer"
  rm -rf "$out"; mkdir -p "$out"
  local vobs
  vobs=$(find "$disc/VIDEO_TS" -maxdepth 1 -iname 'vts_01_[1-9].vob' | sort | paste -sd'|')
  cat > "$out/long.xml" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE videocd PUBLIC "-//GNU//DTD VideoCD//EN" "http://www.gnu.org/software/vcdimager/videocd.dtd">
<videocd xmlns="http://www.gnu.org/software/vcdimager/1.0/" class="vcd" version="2.0">
  <info><album-id></album-id><volume-count>1</volume-count><volume-number>1</volume-number><restriction>0</restriction></info>
  <pvd><volume-id>BENCH</volume-id><system-id>CD-RTOS CD-BRIDGE</system-id><application-id>CDI/CDI_VCD.APP;1</application-id><publisher-id>BENCH</publisher-id></pvd>
  <sequence-items><sequence-item src="long.mpg" id="seq1"/></sequence-items>
</videocd>
XML
  local t0 t1 t2
  t0=$(now)
  ffmpeg -hide_banner -loglevel error -nostdin -y -i "concat:$vobs" -target "$target" "$out/long.mpg"
  t1=$(now)
  (cd "$out" && vcdxbuild long.xml -c long.cue -b long.bin >/dev/null 2>&1)
  t2=$(now)
  [ -s "$out/long.bin" ] || { echo "run_bench.sh: the peer's image is missing" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "peer %.2f ffmpeg=%.2f vcdxbuild=%.2f\n", c - a, b - a, c - b }'
}

echo "disc: $disc ($(du -sb "$disc/VIDEO_TS" | cut -f1) bytes), app: $app, runs: $repeat"
for i in $(seq "$repeat"); do
  ours | tee -a "$work/ours.txt"
  peer | tee -a "$work/peer.txt"
done
ls -l "$work/ours/long.bin" "$work/peer/long.bin" | awk '{print "image:", $5, $NF}'

awk '
  FNR == 1 { file++ }
  file == 1 { ours[++no] = $2; for (i = 3; i <= NF; i++) { split($i, kv, "="); step[kv[1]] += kv[2] } }
  file == 2 { peer[++np] = $2 }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    total = 0; for (i = 1; i <= no; i++) total += ours[i]
    mo = median(ours, no); mp = median(peer, np)
    printf "median wall: ours %.2f s, peer %.2f s, ratio %.2f (goal <= 0.8)\n", mo, mp, mo / mp
    printf "share of our run:"
    for (k in step) printf " %s %.0f%%", k, 100 * step[k] / total
    printf " (rest: checks, cleanup, chapter points, start-up scan)\n"
  }' "$work/ours.txt" "$work/peer.txt"
