#!/bin/sh
# vstrip.bat: runs vStrip, which lies beside this script, with the arguments exactly as given.
# The program's "DVD" stream preparation calls it to pull the video stream out of a VOB set:
#   vstrip.bat <set list file> -!do<file.m2v> 0xE0
here=$(dirname -- "$0")
if [ "${1:-}" = "--help" ]; then
  echo "vstrip.bat - runs vStrip beside it with the same arguments, for example:"
  echo "  vstrip.bat <list> -!do<file.m2v> 0xE0    the video elementary stream of the listed VOBs"
  echo
fi
if [ ! -x "$here/vStrip" ]; then
  echo "vstrip.bat: vStrip is missing beside this script ($here/vStrip)" >&2
  exit 1
fi
exec "$here/vStrip" "$@"
