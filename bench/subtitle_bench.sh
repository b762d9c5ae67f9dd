#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What burning subtitles in costs TMPGEnc: the natural-looking PAL film (bench/make_natural_film.sh)
# given a subtitle stream (spumux: one unit every 4 s, shown 2.6 s, two lines of word-like white
# blocks, 600x96, at the foot of the picture: subtitles on screen two thirds of the time), ripped by
# vStrip with -s0 and indexed by dvd2avi with -sub=0, encoded to VCD and SVCD against the same
# encode without subtitles (the same rip and project, its subtitle lines taken out).
# Usage: bench/subtitle_bench.sh [BUILD_DIR] [SECONDS] [ROUNDS] [SPEED]
#   BUILD_DIR default build; SECONDS of the film encoded, default 60; ROUNDS default 5 (each round
#   runs both encodes of a type in turn, so both meet the same state of a shared machine; medians
#   are printed); SPEED the motion-search name, default Normal.
# Environment: FILM_CACHE (default /tmp/tarnwick-bench).
# Columns: medians of user + system seconds and of wall seconds without and with the subtitles;
# cpu_cost: (with - without) / without of the CPU time, the median of the rounds' ratios (on a
# loaded machine a few percent either way are noise); burn_s: the CPU time of the burn-in's own
# work for the same pictures measured alone (build/bench/subtitle_burn_bench: every picture copied
# from the decoder's and drawn on where a unit shows, fastest of 5 rounds), and burn_share: that
# time over the encode's CPU time without subtitles.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
secs=${2:-60}
rounds=${3:-5}
speed=${4:-Normal}
app=$build/app
cache=${FILM_CACHE:-/tmp/tarnwick-bench}
"$here/make_natural_film.sh" "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# The film with a subtitle stream, authored once (cached beside the film).
disc=$cache/natural-pal-subs
sum=$(sha1sum "$0" | cut -d' ' -f1)
if [ ! -f "$disc/.stamp" ] || [ "$(cat "$disc/.stamp")" != "$sum" ]; then
  ff -i "$cache/natural-pal/VIDEO_TS/VTS_01_1.VOB" -map 0:v -map 0:a -c copy -f dvd "$work/film.mpg"
  # two lines of "words": white blocks of 3 to 8 letters (14 pixels each), a letter's gap between
  ff -f lavfi -i "color=c=black:s=600x96,format=rgba" -vf \
     "geq=r=255:g=255:b=255:a='255*lt(mod(Y\,48)\,36)*gt(mod(floor(X/14)*7+floor(Y/48)*3\,9)\,1)'" \
     -frames:v 1 "$work/line.png"
  {
    echo '<subpictures><stream>'
    for ((t = 2; t + 3 < 120; t += 4)); do
      printf '<spu start="00:%02d:%02d.00" end="00:%02d:%02d.60" image="%s" xoffset="60" yoffset="460"/>\n' \
        $((t / 60)) $((t % 60)) $(((t + 2) / 60)) $(((t + 2) % 60)) "$work/line.png"
    done
    echo '</stream></subpictures>'
  } > "$work/subs.xml"
  VIDEO_FORMAT=PAL spumux -s0 "$work/subs.xml" < "$work/film.mpg" > "$work/film-subs.mpg" 2>"$work/spumux.log" ||
    { cat "$work/spumux.log" >&2; exit 1; }
  rm -rf "$disc"
  cat > "$work/disc.xml" <<XML
<dvdauthor dest="$disc">
  <vmgm/>
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/><subpicture lang="en"/>
    <pgc><vob file="$work/film-subs.mpg" chapters="0,0:20,0:40"/></pgc></titles></titleset>
</dvdauthor>
XML
  VIDEO_FORMAT=PAL dvdauthor -x "$work/disc.xml" >"$work/dvdauthor.log" 2>&1 || { cat "$work/dvdauthor.log" >&2; exit 1; }
  echo "$sum" > "$disc/.stamp"
fi

# The rip with the subtitle stream, the project with it burned in, and the same without.
mkdir -p "$work/scratch"
TARNWICK_SCRATCH=$work/scratch "$app/vStrip" "-i$disc/VIDEO_TS/VTS_01_0.IFO" "-o$work/riped.vob" -\$1024 -s0 \
  -2!p1 0xE0 0xBD 0x80 >/dev/null
"$app/dvd2avi/dvd2avi" -ia=1 -fo=0 -cs=2 -yr=2 -tn=0 "-if=[$work/riped_1.vob]" "-of=[$work/Subs]" -sub=0 \
  "-rip=[$work/riped.d2v]" -exit >/dev/null
grep -v -e '^Palette ' -e '^Subpicture ' -e '^AudioLanguage ' -e '^Subtitles ' -e '^Unit ' "$work/Subs.d2v" > "$work/Plain.d2v"
units=$(grep -c '^Unit ' "$work/Subs.d2v")
ffmpeg -v error -nostdin -i "$work/riped_1.vob" -t "$secs" -vn -ac 2 -ar 44100 -c:a pcm_s16le "$work/riped.wav"

# batch DIR TEMPLATE D2V SECONDS: TMPGEnc's batch list in DIR, encoding to DIR.mpg
batch() {
  mkdir -p "$1"
  sed -e "s|@SPEED|MPEGVideoEncoder_MotionSearchSpeed_$speed|" -e "s|@V|$3|" -e "s|@A|$work/riped.wav|" \
      -e "s|@E|$4|" -e "s|@O|$1.mpg|" "$here/$2" | sed 's/$/\r/' > "$1/CurrentBatch.tbe"
}
run() { # NAME DIR: appends "NAME cpu wall" of one encode to $work/times
  /usr/bin/time -f "%U %S %e" -o "$work/t" env TARNWICK_SCRATCH="$2" "$app/TMPGEnc/TMPGEnc" /Batch /Close \
    >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk -v n="$1" '{ print n, $1 + $2, $3 }' "$work/t" >> "$work/times"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "natural-pal with $units subtitle units, first $secs s, $speed, $rounds rounds; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
burn=$("$build/bench/subtitle_burn_bench" "$work/Subs.d2v" $((secs * 25)) 5)
echo "burn-in alone: $burn"
burn_s=$(echo "$burn" | awk '{ print $6 }')
printf '%-6s %9s %9s %9s %9s %8s %7s %10s\n' type plain_cpu subs_cpu plain_wall subs_wall cpu_cost burn_s burn_share
for type in VCD SVCD; do
  tpl=encode_$(echo "$type" | tr 'A-Z' 'a-z')_pal.tbe.in
  batch "$work/$type-plain" "$tpl" "$work/Plain.d2v" "$secs"
  batch "$work/$type-subs" "$tpl" "$work/Subs.d2v" "$secs"
  : > "$work/times"
  for ((r = 1; r <= rounds; r++)); do # the two in turn, each first every other round
    if ((r % 2)); then run plain "$work/$type-plain"; run subs "$work/$type-subs"
    else run subs "$work/$type-subs"; run plain "$work/$type-plain"; fi
  done
  pc=$(awk '$1 == "plain" { print $2 }' "$work/times" | median)
  sc=$(awk '$1 == "subs" { print $2 }' "$work/times" | median)
  pw=$(awk '$1 == "plain" { print $3 }' "$work/times" | median)
  sw=$(awk '$1 == "subs" { print $3 }' "$work/times" | median)
  cost=$(awk '$1 == "plain" { p[++i] = $2 } $1 == "subs" { s[++j] = $2 }
              END { for (k = 1; k <= j; k++) print 100 * (s[k] - p[k]) / p[k] }' "$work/times" | median)
  printf '%-6s %9.2f %9.2f %9.2f %9.2f %7.2f%% %7.3f %9.2f%%\n' "$type" "$pc" "$sc" "$pw" "$sw" "$cost" "$burn_s" \
    "$(echo "100 * $burn_s / $pc" | bc -l)"
done
