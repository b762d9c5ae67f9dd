#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Authors Tarnwick's own sample disc: a small, real DVD-Video folder (30 s of PAL 4:3 test
# picture with a tone, AC3 audio, chapters every 10 s), made with ffmpeg and dvdauthor, so that
# the program can be tried on a machine without a DVD drive.
# Usage: sample-disc.sh OUTDIR
# The disc is OUTDIR/TARNWICK_SAMPLE (holding VIDEO_TS and AUDIO_TS); its name is the volume
# label the program shows, so the output files are called TARNWICK_SAMPLE too. Made once: when
# OUTDIR/.stamp matches this script's checksum nothing is done. Prints the disc's folder.
set -euo pipefail

out=${1:?usage: sample-disc.sh OUTDIR}
disc="$out/TARNWICK_SAMPLE"
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
sum=$(sha1sum "$self" | cut -d' ' -f1)
if [ -f "$out/.stamp" ] && [ "$(cat "$out/.stamp")" = "$sum" ] && [ -d "$disc/VIDEO_TS" ]; then
  printf '%s\n' "$disc"
  exit 0
fi
for tool in ffmpeg dvdauthor; do
  command -v "$tool" >/dev/null || { echo "sample-disc.sh: $tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
rm -f "$out/.stamp"

ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=size=720x576:rate=25:duration=30" \
  -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=30,volume=0.3" \
  -map 0:v -map 1:a -target pal-dvd -aspect 4:3 -b:v 2500k -c:a ac3 -b:a 192k -ac 2 "$work/sample.mpg"

cat > "$work/sample.xml" <<XML
<dvdauthor dest="$work/disc">
  <vmgm/>
  <titleset><titles>
    <video format="pal" aspect="4:3"/>
    <audio lang="en"/>
    <pgc><vob file="sample.mpg" chapters="0,0:10,0:20"/></pgc>
  </titles></titleset>
</dvdauthor>
XML
(cd "$work" && VIDEO_FORMAT=PAL dvdauthor -x "$work/sample.xml" >"$work/dvdauthor.log" 2>&1) || {
  cat "$work/dvdauthor.log" >&2; exit 1; }
mkdir -p "$work/disc/AUDIO_TS"

rm -rf -- "$disc"
mv -- "$work/disc" "$disc"
echo "$sum" > "$out/.stamp"
printf '%s\n' "$disc"
