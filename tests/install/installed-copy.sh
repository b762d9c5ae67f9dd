#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program, as a user who is not root meets it: `cmake --install` into a staging
# DESTDIR, the whole installed tree made read-only, then two conversions at once from the
# installed tarnwick-cli, each as its own unprivileged user (uids 65534 and 65533 through
# setpriv when run as root; as the calling user otherwise): an ISO image of one generated disc
# and the VIDEO_TS folder of another, each to a bin/cue image. Both images must be whole and
# each must hold its own disc's film (PAL 352x288 from the first, NTSC 352x240 from the second):
# runs that shared a batch list or a scratch file would swap or lose one.
# Usage: installed-copy.sh BUILD_DIR DISCS_DIR
set -euo pipefail
build=${1:?build folder}
discs=${2:?test discs folder}
export TARNWICK_NO_POWEROFF=1

work=$(mktemp -d /tmp/tarnwick-installed-XXXXXX)
cleanup() { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"
fail() { echo "FAILED: $*" >&2; exit 1; }

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
cli="$stage/usr/bin/tarnwick-cli"
[ -x "$cli" ] || fail "no $cli"
for f in lib/tarnwick/tarnwick lib/tarnwick/vStrip lib/tarnwick/TMPGEnc/TMPGEnc lib/tarnwick/vcdimager/vcdxbuild \
         lib/tarnwick/help/help.html share/applications/org.tarnwick.tarnwick.desktop \
         share/metainfo/org.tarnwick.tarnwick.metainfo.xml share/icons/hicolor/64x64/apps/org.tarnwick.tarnwick.png \
         share/icons/hicolor/scalable/apps/org.tarnwick.tarnwick.svg share/doc/tarnwick/copyright \
         share/man/man1/tarnwick.1.gz share/man/man1/tarnwick-cli.1.gz; do
  [ -e "$stage/usr/$f" ] || fail "not installed: /usr/$f"
done
# cmake --install strips the programs (no symbol table, no debugging data).
for f in lib/tarnwick/tarnwick lib/tarnwick/tarnwick-cli lib/tarnwick/TMPGEnc/TMPGEnc; do
  ! readelf -S "$stage/usr/$f" | grep -qE '\.(symtab|debug_info)' || fail "not stripped: /usr/$f"
done
chmod -R a-w "$stage"

# Inputs every user may read: an ISO image of pal169, a copy of ntsc43's folder.
mkdir -p "$work/in"
genisoimage -quiet -dvd-video -V PALDISC -o "$work/in/Pal.iso" "$discs/pal169"
cp -r "$discs/ntsc43" "$work/in/NTSC"
chmod -R a+rX "$work/in"

as_user() {   # as_user UID COMMAND...
  local uid=$1; shift
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@"
  else
    "$@"
  fi
}

convert() {   # convert UID NAME DRIVE
  local uid=$1 name=$2 drive=$3 dir="$work/$2"
  mkdir -p "$dir/home" "$dir/out"
  [ "$(id -u)" -ne 0 ] || chown -R "$uid" "$dir"
  as_user "$uid" env -i PATH=/usr/bin:/bin HOME="$dir/home" TARNWICK_NO_POWEROFF=1 \
    "$cli" convert --drive "$drive" --output image --keep-temp --folder "$dir/out" --name "$name" \
    > "$dir/log.txt" 2>&1
}

convert 65534 Pal "$work/in/Pal.iso" & first=$!
convert 65533 Ntsc "$work/in/NTSC/VIDEO_TS" & second=$!
status=0
wait $first || { cat "$work/Pal/log.txt"; status=1; }
wait $second || { cat "$work/Ntsc/log.txt"; status=1; }
[ $status -eq 0 ] || fail "a conversion failed"

check() {   # check NAME SIZE
  local out="$work/$1/out"
  [ -s "$out/$1.bin" ] && [ -s "$out/$1.cue" ] || fail "$1: no bin/cue image"
  vcd-info -B --cue-file="$out/$1.cue" >/dev/null 2>&1 || fail "$1: vcd-info cannot read the image"
  local size
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$out/$1.mpg")
  [ "$size" = "$2" ] || fail "$1: picture $size, expected $2"
  echo "$1: image $(stat -c %s "$out/$1.bin") bytes, picture $size"
}
check Pal 352,288
check Ntsc 352,240

# Nothing was written into the installed tree.
[ -z "$(find "$stage" -newer "$work/in/Pal.iso" -print -quit)" ] || fail "the runs wrote into the installed tree"
echo "installed read-only copy: two conversions at once, both right"
