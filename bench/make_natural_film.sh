#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Authors the natural-looking benchmark films as DVD-Video folders: the photographs of Debian's
# mate-backgrounds package (nature/) as a film of slow pans and zooms, hard cuts and crossfades,
# light film grain and a soundtrack (chords over a little noise), coded as ffmpeg's DVD target
# does and authored with dvdauthor. Test patterns compress trivially; these pictures do not.
#
# Usage: bench/make_natural_film.sh [OUTDIR]
#   OUTDIR default ${TARNWICK_BENCH_CACHE:-/tmp/tarnwick-bench}. Made there:
#     natural-pal/VIDEO_TS   PAL 4:3, 120 s (12 shots of 10.5 s, pairs crossfaded, pairs cut), AC3
#     natural-ntsc/VIDEO_TS  NTSC 4:3, 60 s (the first 6 shots), AC3
#     natural-wide/VIDEO_TS  PAL 16:9, 180 s (18 shots: the 12 photographs, then the first 6 again
#                            with other motions), AC3; the film the "DVD" benchmarks shrink
# Cached: nothing is done when OUTDIR/.natural-stamp matches this script's checksum.
# Installs mate-backgrounds (Debian) when its photographs are missing.
set -euo pipefail
out=${1:-${TARNWICK_BENCH_CACHE:-/tmp/tarnwick-bench}}
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
sum=$(sha1sum "$self" | cut -d' ' -f1)
if [ -f "$out/.natural-stamp" ] && [ "$(cat "$out/.natural-stamp")" = "$sum" ]; then exit 0; fi

photos=/usr/share/backgrounds/mate/nature
if [ ! -d "$photos" ]; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mate-backgrounds >/dev/null
  else
    echo "make_natural_film.sh: install the Debian package mate-backgrounds" >&2; exit 1
  fi
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

shot=10.5   # seconds per shot; a crossfade takes 1 s of two shots
fade=1
# The photographs in film order; each shot's motion by its position (see motion()).
list=(Garden Aqua Dune TwoWings Storm GreenMeadow LadyBird RainDrops Wood FreshFlower YellowFlower Blinds)

# Stills, scaled once to a working size (square pixels, 768x576 frame): 1.3 x the frame height
# so that pans and zooms have room; for the wide film (1024x576) 1.42 x, so that the narrowest
# photograph still covers the frame's width.
for n in "${list[@]}"; do
  ff -i "$photos/$n.jpg" -vf "scale=-2:750:flags=lanczos,crop='min(iw,1200)':750" "$work/$n.png"
  ff -i "$photos/$n.jpg" -vf "scale=-2:820:flags=lanczos,crop='min(iw,1400)':820" "$work/$n-wide.png"
done

# motion INDEX [wide]: the filter chain that turns a looped still into a moving 768x576 shot
# (1024x576 when wide)
motion() {
  local d=$shot
  if [ -n "${2:-}" ]; then
    case $(($1 % 5)) in
      0) echo "crop=1024:576:x='(iw-1024)*t/$d':y='(ih-576)/2'" ;;
      1) echo "scale=w='trunc(1024*(1+0.25*t/$d)/2)*2':h=-2:eval=frame,crop=1024:576" ;;
      2) echo "crop=1024:576:x='(iw-1024)/2':y='(ih-576)*(1-t/$d)'" ;;
      3) echo "scale=w='trunc(1024*(1.25-0.25*t/$d)/2)*2':h=-2:eval=frame,crop=1024:576" ;;
      4) echo "crop=1024:576:x='(iw-1024)*(1-t/$d)':y='(ih-576)*t/$d'" ;;
    esac
    return
  fi
  case $(($1 % 5)) in
    0) echo "crop=768:576:x='(iw-768)*t/$d':y='(ih-576)/2'" ;;                      # pan to the right
    1) echo "scale=w=-2:h='trunc(576*(1+0.25*t/$d)/2)*2':eval=frame,crop=768:576" ;;  # slow zoom in
    2) echo "crop=768:576:x='(iw-768)/2':y='(ih-576)*(1-t/$d)'" ;;                  # tilt up
    3) echo "scale=w=-2:h='trunc(576*(1.25-0.25*t/$d)/2)*2':eval=frame,crop=768:576" ;; # slow zoom out
    4) echo "crop=768:576:x='(iw-768)*(1-t/$d)':y='(ih-576)*t/$d'" ;;               # diagonal pan
  esac
}

# film NAME SHOTS STD [ASPECT]: pairs of shots crossfaded, the pairs joined by hard cuts; past the
# twelfth shot the photographs come round again (with the motion of their new place)
film() {
  local name=$1 count=$2 std=$3 aspect=${4:-4:3}
  local inputs=() graph="" pairs="" i wide="" still
  [ "$aspect" = 16:9 ] && wide=-wide
  for ((i = 0; i < count; i++)); do
    still=${list[$((i % ${#list[@]}))]}
    inputs+=(-loop 1 -framerate 25 -t "$shot" -i "$work/$still$wide.png")
    graph+="[$i:v]format=yuv420p,$(motion "$i" $wide),setsar=1,fps=25[s$i];"
  done
  for ((i = 0; i < count; i += 2)); do
    graph+="[s$i][s$((i + 1))]xfade=transition=fade:duration=$fade:offset=$(echo "$shot - $fade" | bc)[p$i];"
    pairs+="[p$i]"
  done
  local rate=25 target=pal-dvd size=720:576
  [ "$std" = ntsc ] && { rate=30000/1001; target=ntsc-dvd; size=720:480; }
  graph+="${pairs}concat=n=$((count / 2)):v=1:a=0,noise=c0s=6:c0f=t+u:c1s=3:c1f=t+u:c2s=3:c2f=t+u,"
  graph+="scale=$size:flags=lanczos,fps=$rate,setsar=1[v]"
  local secs; secs=$(echo "$count / 2 * (2 * $shot - $fade)" | bc)
  # the soundtrack: a chord that changes every 5 s, breathing, over quiet pink noise
  local tone="0.18*sin(2*PI*(196+49*mod(floor(t/5),4))*t)+0.12*sin(2*PI*(294+37*mod(floor(t/5),3))*t)"
  ff "${inputs[@]}" \
     -f lavfi -i "aevalsrc='($tone)*(0.7+0.3*sin(2*PI*0.25*t))|($tone)*(0.7+0.3*cos(2*PI*0.25*t))':s=48000:d=$secs" \
     -f lavfi -i "anoisesrc=color=pink:amplitude=0.03:sample_rate=48000:duration=$secs" \
     -filter_complex "$graph;[$count:a][$((count + 1)):a]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo[a]" \
     -map '[v]' -map '[a]' -target "$target" -aspect "$aspect" -b:v 6000k -maxrate 8000k -c:a ac3 -b:a 192k \
     -t "$secs" "$work/$name.mpg"
  local fmt=PAL; [ "$std" = ntsc ] && fmt=NTSC
  rm -rf "${out:?}/$name"
  cat > "$work/$name.xml" <<XML
<dvdauthor dest="$out/$name">
  <vmgm/>
  <titleset><titles><video format="$std" aspect="$aspect"/><audio lang="en"/>
    <pgc><vob file="$name.mpg" chapters="0,0:20,0:40"/></pgc></titles></titleset>
</dvdauthor>
XML
  (cd "$work" && VIDEO_FORMAT=$fmt dvdauthor -x "$work/$name.xml" >"$work/$name.log" 2>&1) || {
    cat "$work/$name.log" >&2; exit 1; }
}

film natural-pal 12 pal
film natural-ntsc 6 ntsc
film natural-wide 18 pal 16:9
echo "$sum" > "$out/.natural-stamp"
