#!/bin/bash
# dvdimage.bat: makes a DVD-Video disc image (ISO 9660 + UDF, as genisoimage -dvd-video lays it out)
# of the VIDEO_TS folder (and the AUDIO_TS folder, made empty when missing) in a folder.
#   dvdimage.bat [--replace] <folder holding VIDEO_TS> <image.iso> [volume label]
# Only VIDEO_TS and AUDIO_TS go into the image, whatever else lies in the folder. The label is
# upper-cased and cut to the characters a volume label may hold (A-Z, 0-9, _; at most 32); the
# default is DVD_VIDEO. The image is written in a new private folder beside it and takes its name
# only when complete. A file (or a link) already of that name is left as it is and no image is
# made, unless --replace is given: then it is replaced (a link, not what it points to).
# Stopped (SIGTERM, SIGINT, SIGHUP), it ends genisoimage and leaves nothing behind.
# Exit status: 0 done, 1 failed, 2 bad command line.
set -uo pipefail

replace=0
case ${1:-} in
  --help|-h) sed -n '2,11s/^# \{0,1\}//p' "$0"; exit 0 ;;
  --replace) replace=1; shift ;;
esac
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "dvdimage.bat: give the folder holding VIDEO_TS and the image to write (see dvdimage.bat --help)" >&2
  exit 2
fi
command -v genisoimage >/dev/null || { echo "dvdimage.bat: genisoimage is not installed" >&2; exit 1; }

# A stop ends genisoimage (it runs in the background, so the stop is seen at once) and removes
# the private folders.
stage=
isostage=
cleanup() {
  if [ -n "$stage" ]; then rm -rf -- "$stage"; fi
  if [ -n "$isostage" ]; then rm -rf -- "$isostage"; fi
}
stopped() {
  trap '' TERM INT HUP PIPE
  # Whoever read the output may be gone: nothing more is said.
  exec >/dev/null 2>&1
  # Every program still running (also one started this instant, before its id was noted) is
  # ended at once: all it wrote is in the private folder, which goes.
  local running
  running=$(jobs -p)
  if [ -n "$running" ]; then
    kill -KILL $running
    wait $running
  fi
  cleanup
  trap - EXIT
  exit $((128 + $1))
}
trap cleanup EXIT
trap 'stopped 15' TERM
trap 'stopped 2' INT
trap 'stopped 1' HUP
# (a reader of our output that went away is a stop too)
trap 'stopped 13' PIPE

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
if [ "$replace" != 1 ] && { [ -e "$image" ] || [ -L "$image" ]; }; then
  echo "dvdimage.bat: $image is already there; it is left as it is (--replace replaces it)" >&2
  exit 1
fi

# The image's root: VIDEO_TS and AUDIO_TS alone, as hard links beside the folder (no copy), or as
# symbolic links that genisoimage follows where hard links cannot be made.
# (mktemp is not to be stopped half-way: the folder would be made but its name unknown)
stage=$(trap '' TERM INT HUP; exec mktemp -d "$src/.dvdimage.XXXXXXXXXXXX") || {
  echo "dvdimage.bat: cannot write in $src" >&2
  exit 1
}
isostage=$(trap '' TERM INT HUP; exec mktemp -d --suffix=.part "$outdir/.$(basename -- "$image").XXXXXXXXXXXX") || {
  echo "dvdimage.bat: cannot write in $outdir" >&2
  exit 1
}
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

tmp="$isostage/image.iso"
genisoimage -quiet -dvd-video "${follow[@]}" -V "$label" -o "$tmp" "$stage/root" 2>"$stage/log" &
wait "$!"
status=$?
if [ "$status" != 0 ]; then
  cat "$stage/log" >&2
  echo "dvdimage.bat: genisoimage failed" >&2
  exit 1
fi
# Into place: a rename that replaces only when asked to (and then a link, never its target).
if [ "$replace" = 1 ]; then
  mv -T -f -- "$tmp" "$image" || { echo "dvdimage.bat: cannot place $image" >&2; exit 1; }
else
  mv -T -n -- "$tmp" "$image" 2>/dev/null
  if [ -e "$tmp" ]; then
    echo "dvdimage.bat: cannot place $image: something of that name appeared while the image was made" >&2
    exit 1
  fi
fi
echo "dvdimage.bat: wrote $image ($(stat -c %s -- "$image") bytes, label $label)"
exit 0
