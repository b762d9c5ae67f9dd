#!/bin/bash
# ifoedit.bat: authors a DVD-Video folder from an MPEG-2 video elementary stream and an AC3 file.
#   ifoedit.bat <video.m2v> <audio.ac3> [<set list> <project>]
# The streams are multiplexed with ffmpeg's DVD muxer and authored with dvdauthor into VIDEO_TS
# (and an empty AUDIO_TS) beside the video stream, one title; when a CellTimes.txt (chapter start
# frames, one per line) lies beside the inputs, its frames become the title's chapters.
# With a set list (the VOB files of a rip, one per line) and the project dvd2avi made of them with
# -rip=, the subpicture streams the project lists are taken from the VOB files as they are, on the
# video's time line, and authored selectable with their languages and the chain's palette.
# File names are found without regard to letter case. The folder appears only when complete;
# an older VIDEO_TS there is replaced. Exit status: 0 done, 1 failed, 2 bad command line.
set -uo pipefail

usage() {
  sed -n '2,11s/^# \{0,1\}//p' "$0"
}
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  usage
  exit 0
fi
if [ $# -ne 2 ] && [ $# -ne 4 ]; then
  echo "ifoedit.bat: give the video stream and the AC3 file (see ifoedit.bat --help)" >&2
  exit 2
fi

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
cells=$(caseblind "$dir/CellTimes.txt")
if [ -f "$cells" ]; then
  extra=$(tr -d '\r' < "$cells" | awk -v n="$fps_num" -v d="$fps_den" '
    { gsub(/^[ \t]+|[ \t]+$/, "") }
    /^[0-9]+$/ && $0 > 0 {
      s = $0 * d / n; h = int(s / 3600); m = int((s - h * 3600) / 60); sec = s - h * 3600 - m * 60
      printf ",%d:%02d:%06.3f", h, m, sec
    }')
  chapters="0$extra"
fi

stage=$(mktemp -d "$dir/.ifoedit.XXXXXX") || { echo "ifoedit.bat: cannot write in $dir" >&2; exit 1; }
trap 'rm -rf -- "$stage"' EXIT

subopts=()
if [ ${#submaps[@]} -gt 0 ]; then
  # The VOB files read as one stream, their time stamps moved so that their first picture is the
  # video stream's first.
  tr -d '\r' < "$project" | grep '^Palette ' | cut -d' ' -f2- | tr ' ' '\n' > "$stage/palette.yuv"
  start=$(cat -- "${vobs[@]}" | ffprobe -v error -select_streams v:0 -show_entries stream=start_time \
          -of default=nw=1:nk=1 -i pipe:0 | head -n1)
  cat -- "${vobs[@]}" | ffmpeg -hide_banner -loglevel error -nostdin -y -fflags +genpts -f mpegvideo -i "$video" \
     -f ac3 -i "$audio" -itsoffset "-${start:-0}" -f mpeg -i pipe:0 -map 0:v:0 -map 1:a:0 "${submaps[@]}" -copyts \
     -c copy -f dvd "$stage/title.mpg"
  muxed=$?
  subopts=(-s "$sublangs" -p "$stage/palette.yuv")
else
  ffmpeg -hide_banner -loglevel error -nostdin -y -fflags +genpts -f mpegvideo -i "$video" -f ac3 -i "$audio" \
     -map 0:v:0 -map 1:a:0 -c copy -f dvd "$stage/title.mpg"
  muxed=$?
fi
if [ $muxed -ne 0 ]; then
  echo "ifoedit.bat: multiplexing $video and $audio failed" >&2
  exit 1
fi
if ! (cd "$stage" && VIDEO_FORMAT=$format dvdauthor -o "$stage/dvd" -t "${subopts[@]}" -c "$chapters" -f "$stage/title.mpg" \
        && VIDEO_FORMAT=$format dvdauthor -o "$stage/dvd" -T) >"$stage/dvdauthor.log" 2>&1; then
  cat "$stage/dvdauthor.log" >&2
  echo "ifoedit.bat: dvdauthor failed" >&2
  exit 1
fi
mkdir -p "$stage/dvd/AUDIO_TS"

for sub in VIDEO_TS AUDIO_TS; do
  old=$(caseblind "$dir/$sub")
  [ -e "$old" ] && rm -rf -- "$old"
  mv -- "$stage/dvd/$sub" "$dir/$sub" || { echo "ifoedit.bat: cannot place $dir/$sub" >&2; exit 1; }
done
echo "ifoedit.bat: authored $dir/VIDEO_TS (chapters $chapters)"
exit 0
