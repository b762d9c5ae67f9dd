#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes damaged copies of a generated DVD-Video folder: the damage that worn discs, bad reads and
# broken copies give, for the tests that check each copy ends in a whole film or a clear message.
# Usage: make-damaged-discs.sh GOOD_DISC OUTDIR
# GOOD_DISC holds VIDEO_TS with title set 1 in one VOB file whose first chain covers its first
# 1500 sectors (pal169 of make-test-discs.sh: chain 1 20 s, chain 2 8 s, title set 2 12 s).
# Each copy is OUTDIR/<case>/VIDEO_TS:
#   split      VTS_01_1.VOB cut at pack boundaries into VTS_01_1..3.VOB (a title over several files)
#   vobgap     split, without VTS_01_2.VOB
#   smallgap   VTS_01_1.VOB cut into VTS_01_1..3.VOB at sectors 600 and 700, without VTS_01_2.VOB:
#              only 100 sectors missing at a VOB boundary, the files after it still long enough
#              for the first chain
#   inserted   1000 bytes inserted inside a pack of the first chain
#   lost       1000 bytes cut out of a pack of the first chain
#   shredded   100 bytes inserted at 40 places through the first chain
#   zeroed     64 KiB (32 packs) of the first chain zeroed: an unreadable stretch
#   truncvob   VTS_01_1.VOB cut short inside the first chain
#   ifobup     VTS_01_0.IFO truncated; its .BUP is good
#   ifo300     VTS_01_0.IFO's chain table claims 300 chains; its .BUP is good
#   ifoboth    VTS_01_0.IFO and VTS_01_0.BUP both zeroed
# Made once: when OUTDIR/.stamp matches this script's checksum and the good disc's, nothing is done.
set -euo pipefail

good=${1:?usage: make-damaged-discs.sh GOOD_DISC OUTDIR}
out=${2:?usage: make-damaged-discs.sh GOOD_DISC OUTDIR}
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
sum=$(cat "$self" "$good/VIDEO_TS/VTS_01_0.IFO" "$good/VIDEO_TS/VTS_01_1.VOB" | sha1sum | cut -d' ' -f1)
if [ -f "$out/.stamp" ] && [ "$(cat "$out/.stamp")" = "$sum" ]; then
  exit 0
fi
rm -f "$out/.stamp"
mkdir -p "$out"

pack=2048
vob=VIDEO_TS/VTS_01_1.VOB
ifo=VIDEO_TS/VTS_01_0.IFO
bup=VIDEO_TS/VTS_01_0.BUP

# copy CASE: a fresh copy of the good disc; prints its folder
copy() {
  rm -rf -- "${out:?}/$1"
  mkdir -p "$out/$1"
  cp -r -- "$good/VIDEO_TS" "$out/$1/"
  chmod -R u+w "$out/$1"
  printf '%s\n' "$out/$1"
}

# insert FILE OFFSET COUNT: COUNT filler bytes (no start codes among them) at byte OFFSET
insert() {
  local f=$1 off=$2 n=$3
  { head -c "$off" "$f"; printf '%*s' "$n" '' | tr ' ' 'x'; tail -c +"$((off + 1))" "$f"; } > "$f.new"
  mv -- "$f.new" "$f"
}

# cut FILE OFFSET COUNT: removes COUNT bytes from byte OFFSET on
cut_out() {
  local f=$1 off=$2 n=$3
  { head -c "$off" "$f"; tail -c +"$((off + n + 1))" "$f"; } > "$f.new"
  mv -- "$f.new" "$f"
}

# put FILE OFFSET BYTES...: writes the given byte values (decimal) at OFFSET
put() {
  local f=$1 off=$2 b; shift 2
  for b in "$@"; do
    printf "\\$(printf '%03o' "$b")" | dd of="$f" bs=1 seek="$off" conv=notrunc status=none
    off=$((off + 1))
  done
}

# split DIR [SECOND]: VTS_01_1.VOB into three files at sectors 600 and SECOND (1200)
split_vob() {
  local d=$1 second=${2:-1200}
  dd if="$d/$vob" of="$d/VIDEO_TS/VTS_01_2.VOB" bs=$pack skip=600 count=$((second - 600)) status=none
  dd if="$d/$vob" of="$d/VIDEO_TS/VTS_01_3.VOB" bs=$pack skip="$second" status=none
  truncate -s $((600 * pack)) "$d/$vob"
}

d=$(copy split); split_vob "$d"
d=$(copy vobgap); split_vob "$d"; rm -- "$d/VIDEO_TS/VTS_01_2.VOB"
d=$(copy smallgap); split_vob "$d" 700; rm -- "$d/VIDEO_TS/VTS_01_2.VOB"
d=$(copy inserted); insert "$d/$vob" $((500 * pack + 777)) 1000
d=$(copy lost); cut_out "$d/$vob" $((500 * pack + 777)) 1000
d=$(copy shredded)
for i in $(seq 40 -1 1); do insert "$d/$vob" $(((100 + i * 30) * pack + 300)) 100; done
d=$(copy zeroed); dd if=/dev/zero of="$d/$vob" bs=$pack seek=700 count=32 conv=notrunc status=none
d=$(copy truncvob); truncate -s $((1000 * pack)) "$d/$vob"
d=$(copy ifobup); truncate -s 3000 "$d/$ifo"
d=$(copy ifo300)
pgcit=$(od -An -tu4 --endian=big -j204 -N4 "$d/$ifo" | tr -d ' ')
put "$d/$ifo" $((pgcit * pack)) 1 44
d=$(copy ifoboth)
size=$(stat -c %s "$d/$ifo")
head -c "$size" /dev/zero > "$d/$ifo"
head -c "$size" /dev/zero > "$d/$bup"

echo "$sum" > "$out/.stamp"
