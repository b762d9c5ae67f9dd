#!/bin/bash
# dvdimage.bat: makes a DVD-Video disc image (ISO 9660 + UDF, as genisoimage -dvd-video lays it out)
# of the VIDEO_TS folder (and the AUDIO_TS folder, made empty when missing) in a folder.
#   dvdimage.bat <folder holding VIDEO_TS> <image.iso> [volume label]
# Only VIDEO_TS and AUDIO_TS go into the image, whatever else lies in the folder. The label is
# upper-cased and cut to the characters a volume label may hold (A-Z, 0-9, _; at most 32); the
# default is DVD_VIDEO. The image appears under its name only when complete; an older one is
# replaced. Exit status: 0 done, 1 failed, 2 bad command line.
set -uo pipefail

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  sed -n '2,8s/^# \{0,1\}//p' "$0"
  exit 0
fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "dvdimage.bat: give the folder holding VIDEO_TS and the image to write (see dvdimage.bat --help)" >&2
  exit 2
fi
command -v genisoimage >/dev/null || { echo "dvdimage.bat: genisoimage is not installed" >&2; exit 1; }

# The entry of folder $1 named $2 without regard to case (empty when there is none).
caseblind() {
  find "$1" -maxdepth 1 -mindepth 1 -iname "$2" -print -quit 2>/dev/null
}

src=$1
image=$2
label=$(printf '%s' "${3:-DVD_VIDEO}" | tr '[:lower:]' '[:upper:]' | tr -c 'A-Z0-9_' '_' | cut -c1-32)
[ -n "$label" ] || label=DVD_VIDEO
video=$(caseblind "$src" VIDEO_TS)
if [ -z "$video" ] || [ ! -d "$video" ]; then
  echo "dvdimage.bat: there is no VIDEO_TS folder in $src" >&2
  exit 1
fi
outdir=$(dirname -- "$image")
[ -d "$outdir" ] || { echo "dvdimage.bat: the folder $outdir does not exist" >&2; exit 1; }

# The image's root: VIDEO_TS and AUDIO_TS alone, as hard links beside the folder (no copy), or as
# symbolic links that genisoimage follows where hard links cannot be made.
stage=$(mktemp -d "$src/.dvdimage.XXXXXX") || { echo "dvdimage.bat: cannot write in $src" >&2; exit 1; }
tmp="$image.part$$"
trap 'rm -rf -- "$stage"; rm -f -- "$tmp"' EXIT
mkdir "$stage/root" "$stage/root/AUDIO_TS"
follow=()
if ! cp -al -- "$video" "$stage/root/VIDEO_TS" 2>/dev/null; then
  rm -rf -- "$stage/root/VIDEO_TS"
  ln -s -- "$(cd -- "$video" && pwd)" "$stage/root/VIDEO_TS"
  follow=(-f)
fi
audio=$(caseblind "$src" AUDIO_TS)
if [ -n "$audio" ] && [ -d "$audio" ] && [ -n "$(ls -A -- "$audio")" ]; then
  rmdir "$stage/root/AUDIO_TS"
  cp -al -- "$audio" "$stage/root/AUDIO_TS" 2>/dev/null || cp -r -- "$audio" "$stage/root/AUDIO_TS"
fi

if ! genisoimage -quiet -dvd-video "${follow[@]}" -V "$label" -o "$tmp" "$stage/root" 2>"$stage/log"; then
  cat "$stage/log" >&2
  echo "dvdimage.bat: genisoimage failed" >&2
  exit 1
fi
mv -f -- "$tmp" "$image" || { echo "dvdimage.bat: cannot place $image" >&2; exit 1; }
echo "dvdimage.bat: wrote $image ($(stat -c %s -- "$image") bytes, label $label)"
exit 0
