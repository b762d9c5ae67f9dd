#!/bin/bash
# ifoedit.bat: authors a DVD-Video folder from an MPEG-2 video elementary stream and an AC3 file.
#   ifoedit.bat [--replace] [-o <folder>] [-c <cell times>] <video.m2v> <audio.ac3> [<set list> <project>]
# The streams are multiplexed with ffmpeg's DVD muxer and authored with dvdauthor into VIDEO_TS
# (and an empty AUDIO_TS), one title, in the folder given with -o, else beside the video stream;
# when a CellTimes.txt (chapter start frames, one per line) lies beside the inputs, or the file
# given with -c exists, its frames become the title's chapters.
# With a set list (the VOB files of a rip, one per line) and the project dvd2avi made of them with
# -rip=, the subpicture streams the project lists are taken from the VOB files as they are, on the
# video's time line, and authored selectable with their languages and the chain's palette.
# File names are found without regard to letter case. The folders are authored in a new private
# folder there and moved into place only when complete. A VIDEO_TS or AUDIO_TS that is already
# there (a folder, a file or a link) is left as it is and nothing is authored, unless --replace
# is given: then it is replaced (a link, not what it points to).
# Stopped (SIGTERM, SIGINT, SIGHUP), it ends the programs it started and leaves nothing behind.
# Exit status: 0 done, 1 failed, 2 bad command line.
set -uo pipefail

usage() {
  sed -n '2,16s/^# \{0,1\}//p' "$0"
}
replace=0
into=
cellsGiven=
while [ $# -gt 0 ]; do
  case $1 in
    --help|-h) usage; exit 0 ;;
    --replace) replace=1; shift ;;
    -o)
      [ $# -ge 2 ] || { echo "ifoedit.bat: -o needs a folder (see ifoedit.bat --help)" >&2; exit 2; }
      into=$2; shift 2 ;;
    -c)
      [ $# -ge 2 ] || { echo "ifoedit.bat: -c needs a file (see ifoedit.bat --help)" >&2; exit 2; }
      cellsGiven=$2; shift 2 ;;
    --) shift; break ;;
    -?*) echo "ifoedit.bat: unknown option $1 (see ifoedit.bat --help)" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 2 ] && [ $# -ne 4 ]; then
  echo "ifoedit.bat: give the video stream and the AC3 file (see ifoedit.bat --help)" >&2
  exit 2
fi

# A stop ends the program that runs (each runs in the background, so the stop is seen at once)
# and removes the private folder.
stage=
cleanup() {
  if [ -n "$stage" ]; then rm -rf -- "$stage"; fi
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
# (its standard input is the script's: a program in the background would otherwise read nothing)
run() {
  "$@" <&0 &
  wait "$!"
}

# The existing file whose name equals $1's without regard to case (the name itself if none).
caseblind() {
  local p=$1 d b pat hit
  if [ -e "$p" ]; then printf '%s\n' "$p"; return; fi
  d=$(dirname -- "$p"); b=$(basename -- "$p")
  pat=$(printf '%s' "$b" | sed 's/[][*?\\]/\\&/g')
  hit=$(find "$d" -maxdepth 1 -mindepth 1 -iname "$pat" -print -quit 2>/dev/null)
  printf '%s\n' "${hit:-$p}"
}

video=$(caseblind "$1")
audio=$(caseblind "$2")
for f in "$video" "$audio"; do
  if [ ! -s "$f" ]; then
    echo "ifoedit.bat: input missing or empty: $f" >&2
    exit 1
  fi
done
for tool in ffmpeg ffprobe dvdauthor; do
  command -v "$tool" >/dev/null || { echo "ifoedit.bat: $tool is not installed" >&2; exit 1; }
done

# Subtitles: the streams the project lists, read from the set's VOB files.
vobs=() submaps=() sublangs=""
if [ $# -eq 4 ]; then
  list=$(caseblind "$3")
  project=$(caseblind "$4")
  [ -f "$list" ] && [ -f "$project" ] || { echo "ifoedit.bat: set list or project missing: $list, $project" >&2; exit 1; }
  while IFS= read -r v; do
    v=${v%$'\r'}
    [ -n "$v" ] && vobs+=("$(caseblind "$v")")
  done < "$list"
  while read -r _ _ id lang _; do
    lang=${lang#lang=}
    [ "$lang" = "--" ] && lang=nolang
    submaps+=(-map "2:i:$id")
    sublangs+="${sublangs:+,}$lang"
  done < <(tr -d '\r' < "$project" | grep '^Subpicture ')
  if [ ${#submaps[@]} -gt 0 ] && ! tr -d '\r' < "$project" | grep -q '^Palette '; then
    echo "ifoedit.bat: $project lists subpicture streams but no palette" >&2
    exit 1
  fi
fi

dir=$(cd -- "$(dirname -- "$video")" && pwd)
info=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,height -of csv=p=0 -- "$video" | head -n1 | cut -d, -f1,2)
case "$info" in
  mpeg2video,576) format=PAL; fps_num=25; fps_den=1 ;;
  mpeg2video,480) format=NTSC; fps_num=30000; fps_den=1001 ;;
  *) echo "ifoedit.bat: $video is not a PAL or NTSC MPEG-2 video stream ($info)" >&2; exit 1 ;;
esac
acodec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 -- "$audio" | head -n1 | cut -d, -f1)
if [ "$acodec" != ac3 ]; then
  echo "ifoedit.bat: $audio is not an AC3 stream" >&2
  exit 1
fi

# Chapters: frame numbers beside the inputs turned into times; the title always starts one.
chapters=0
if [ -n "$cellsGiven" ]; then
  cells=$(caseblind "$cellsGiven")
else
  cells=$(caseblind "$dir/CellTimes.txt")
fi
if [ -f "$cells" ]; then
  extra=$(tr -d '\r' < "$cells" | awk -v n="$fps_num" -v d="$fps_den" '
    { gsub(/^[ \t]+|[ \t]+$/, "") }
    /^[0-9]+$/ && $0 > 0 {
      s = $0 * d / n; h = int(s / 3600); m = int((s - h * 3600) / 60); sec = s - h * 3600 - m * 60
      printf ",%d:%02d:%06.3f", h, m, sec
    }')
  chapters="0$extra"
fi

# What is there already stays unless the caller asked for it to be replaced.
target=${into:-$dir}
if [ ! -d "$target" ]; then
  echo "ifoedit.bat: the folder $target does not exist" >&2
  exit 1
fi
target=$(cd -- "$target" && pwd)
for sub in VIDEO_TS AUDIO_TS; do
  old=$(caseblind "$target/$sub")
  if [ "$replace" != 1 ] && { [ -e "$old" ] || [ -L "$old" ]; }; then
    echo "ifoedit.bat: $old is already there; it is left as it is (--replace replaces it)" >&2
    exit 1
  fi
done

# (mktemp is not to be stopped half-way: the folder would be made but its name unknown)
stage=$(trap '' TERM INT HUP; exec mktemp -d --suffix=.part "$target/.VIDEO_TS.XXXXXXXXXXXX") || {
  echo "ifoedit.bat: cannot write in $target" >&2
  exit 1
}

subopts=()
if [ ${#submaps[@]} -gt 0 ]; then
  # The VOB files read as one stream, their time stamps moved so that their first picture is the
  # video stream's first.
  tr -d '\r' < "$project" | grep '^Palette ' | cut -d' ' -f2- | tr ' ' '\n' > "$stage/palette.yuv"
  start=$(cat -- "${vobs[@]}" | ffprobe -v error -select_streams v:0 -show_entries stream=start_time \
          -of default=nw=1:nk=1 -i pipe:0 | head -n1)
  run ffmpeg -hide_banner -loglevel error -nostdin -y -fflags +genpts -f mpegvideo -i "$video" \
     -f ac3 -i "$audio" -itsoffset "-${start:-0}" -f mpeg -i pipe:0 -map 0:v:0 -map 1:a:0 "${submaps[@]}" -copyts \
     -c copy -f dvd "$stage/title.mpg" < <(cat -- "${vobs[@]}")
  muxed=$?
  subopts=(-s "$sublangs" -p "$stage/palette.yuv")
else
  run ffmpeg -hide_banner -loglevel error -nostdin -y -fflags +genpts -f mpegvideo -i "$video" -f ac3 -i "$audio" \
     -map 0:v:0 -map 1:a:0 -c copy -f dvd "$stage/title.mpg"
  muxed=$?
fi
if [ $muxed -ne 0 ]; then
  echo "ifoedit.bat: multiplexing $video and $audio failed" >&2
  exit 1
fi
if ! { run env -C "$stage" VIDEO_FORMAT=$format dvdauthor -o "$stage/dvd" -t "${subopts[@]}" -c "$chapters" \
           -f "$stage/title.mpg" \
         && run env -C "$stage" VIDEO_FORMAT=$format dvdauthor -o "$stage/dvd" -T; } >"$stage/dvdauthor.log" 2>&1; then
  cat "$stage/dvdauthor.log" >&2
  echo "ifoedit.bat: dvdauthor failed" >&2
  exit 1
fi
mkdir -p "$stage/dvd/AUDIO_TS"

# Into place: an old folder (with --replace) moves into the private folder, which goes at the
# end; the new one takes the name only where nothing has it (no rename replaces anything).
for sub in VIDEO_TS AUDIO_TS; do
  old=$(caseblind "$target/$sub")
  aside=
  if [ -e "$old" ] || [ -L "$old" ]; then
    if [ "$replace" != 1 ]; then
      echo "ifoedit.bat: $old appeared while the disc was authored; it is left as it is" >&2
      exit 1
    fi
    aside="$stage/old.$sub"
    mv -T -- "$old" "$aside" || { echo "ifoedit.bat: cannot replace $old" >&2; exit 1; }
  fi
  mv -T -n -- "$stage/dvd/$sub" "$target/$sub" 2>/dev/null
  if [ -e "$stage/dvd/$sub" ]; then
    if [ -n "$aside" ]; then mv -T -n -- "$aside" "$old"; fi
    echo "ifoedit.bat: cannot place $target/$sub" >&2
    exit 1
  fi
done
echo "ifoedit.bat: authored $target/VIDEO_TS (chapters $chapters)"
exit 0
