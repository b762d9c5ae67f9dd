#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Authors the small, real DVD-Video folders that tests and benchmarks use, with ffmpeg and dvdauthor.
# Usage: make-test-discs.sh OUTDIR [SECONDS_SCALE]
# Each disc is OUTDIR/<name>/VIDEO_TS. The result is cached: when OUTDIR/.stamp matches this
# script's checksum nothing is done.
#
# Discs:
#   pal169   PAL 16:9. VTS 1: chain 1 20 s (AC3 en + MPEG de, chapters 0/5/10/15 s),
#                      chain 2 8 s (AC3 en). VTS 2: chain 1 12 s (LPCM fr).
#   ntsc43   NTSC 4:3. VTS 1: chain 1 12 s (AC3 en, DTS es, LPCM fr; chapters 0/4/8 s),
#                      chain 2 20 s (MPEG en + AC3 de, chapters 0/6/12 s).
#   gap      PAL 4:3: title sets 1 and 3 only (VTS 2 removed): VTS 1 6 s AC3, VTS 3 16 s AC3 + MPEG.
#   noaudio  PAL 4:3, one 6 s chain without audio.
#   film     NTSC 4:3 film coded at 23.976 pictures per second with repeat-field flags (3:2 soft
#            telecine, mjpegtools' mpeg2enc -p), each picture's number burned in ("F<n>").
#            VTS 1: chain 1 20 s (AC3 en, chapters 0/5/10/15 s); chain 2 12 s hybrid: 4 s film,
#            4 s interlaced 29.97 video ("V<n>"), 4 s film (AC3 en).
#   shapes   PAL 4:3, shaped like commercial discs: a title-set menu (VTS_01_0.VOB, never part of
#            a title); chain 1 16 s (red, green, blue, yellow for 4 s each, a chapter each) whose
#            VOB data runs over two files, VTS_01_1.VOB ending inside its second cell (the
#            cheap stand-in for a title crossing 1 GB VOB files: the IFO addresses the files as
#            one sector space, so a split anywhere on a sector is what a disc has); chain 2
#            12 s (red, green, blue) whose first two cells play in swapped order (green, red,
#            blue); chain 3 (red, green, blue) whose cells 2 and 3 are an angle block of two
#            angles, so it plays red, green: 8 s, two chapters. dvdauthor authors neither cell
#            order nor angles: both are set in the IFO afterwards. AC3 tone in each.
#   dense    PAL 16:9, one 20 s chain of noisy moving picture at 8 Mbit/s (AC3 en, chapters
#            0/5/10/15 s): a film that does not fit a small disc and is hard enough to encode
#            that a re-encode spends the whole bitrate it is given.
#   fields   PAL 4:3, three 4 s chains (AC3 en) that differ only in how their pictures are coded:
#            chain 1 interlaced, top field first; chain 2 interlaced, bottom field first; chain 3
#            progressive frames in a sequence that is not progressive, shown top field first
#            (mjpegtools' mpeg2enc -I 0, as most film DVDs are coded). The other PAL discs are
#            progressive sequences (ffmpeg's own).
#   subs     PAL 16:9 with two subtitle streams (spumux): chain 1 16 s of grey (AC3 en, MPEG fr;
#            chapters 0/6/12 s, so cells change at 6 and 12 s), VTS_01_1.VOB cut at 5 s into a
#            second file. Each unit draws one filled rectangle of its own colour in its own place
#            (the table below); "en" draws on rows 40 and 320, "fr" on rows 180 and 460, so a
#            picture shows which stream and which unit it carries. Units marked * are forced.
#   subsfilm NTSC 4:3 film coded at 23.976 with 3:2 repeat-field flags (like film) with the same
#            two streams at the same times, rows scaled to 480 lines (32/136 and 240/344 ... see
#            below); chain 1 16 s (AC3 en, chapters 0/6/12 s).
#   long     PAL 4:3, one 150 s chain (AC3 en), chapters every 30 s: for benchmarks only
#            (made when MAKE_LONG_DISC=1).
set -euo pipefail

out=${1:?usage: make-test-discs.sh OUTDIR}
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
sum=$(sha1sum "$self" | cut -d' ' -f1)${MAKE_LONG_DISC:+-long}
if [ -f "$out/.stamp" ] && [ "$(cat "$out/.stamp")" = "$sum" ]; then
  exit 0
fi

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -f "$out/.stamp"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# clip NAME STD(pal|ntsc) ASPECT SECONDS AUDIO... ; AUDIO is ac3|mp2|lpcm|dts (one stream each)
clip() {
  local name=$1 std=$2 aspect=$3 secs=$4; shift 4
  local size rate target
  if [ "$std" = pal ]; then size=720x576; rate=25; target=pal-dvd; else size=720x480; rate=30000/1001; target=ntsc-dvd; fi
  local args=(-f lavfi -i "testsrc=size=$size:rate=$rate:duration=$secs")
  local maps=(-map 0:v) codecs=() i=1 freq=440
  for a in "$@"; do
    args+=(-f lavfi -i "sine=frequency=$freq:sample_rate=48000:duration=$secs")
    maps+=(-map "$i:a")
    case $a in
      ac3)  codecs+=("-c:a:$((i-1))" ac3 "-b:a:$((i-1))" 192k "-ac:a:$((i-1))" 2) ;;
      mp2)  codecs+=("-c:a:$((i-1))" mp2 "-b:a:$((i-1))" 192k "-ac:a:$((i-1))" 2) ;;
      lpcm) codecs+=("-c:a:$((i-1))" pcm_dvd "-ac:a:$((i-1))" 2) ;;
      dts)  codecs+=("-c:a:$((i-1))" dca "-strict" "-2" "-ac:a:$((i-1))" 2) ;;
    esac
    i=$((i+1)); freq=$((freq+220))
  done
  ff "${args[@]}" "${maps[@]}" -target "$target" -aspect "$aspect" -b:v 1200k -maxrate 3000k \
     -ar 48000 "${codecs[@]}" "$work/$name.mpg"
}

# author NAME FORMAT XMLBODY
author() {
  local name=$1 fmt=$2 body=$3
  rm -rf "$out/$name"
  cat > "$work/$name.xml" <<XML
<dvdauthor dest="$out/$name">
  <vmgm/>
$body
</dvdauthor>
XML
  (cd "$work" && VIDEO_FORMAT=$fmt dvdauthor -x "$work/$name.xml" >"$work/$name.log" 2>&1) || {
    cat "$work/$name.log" >&2; exit 1; }
}

# --- pal169 ---
clip p_a pal 16:9 20 ac3 mp2
clip p_b pal 16:9 8 ac3
clip p_c pal 16:9 12 lpcm
author pal169 PAL '
  <titleset><titles>
    <video format="pal" aspect="16:9" widescreen="nopanscan"/>
    <audio lang="en"/><audio lang="de"/>
    <pgc><vob file="p_a.mpg" chapters="0,0:05,0:10,0:15"/></pgc>
    <pgc><vob file="p_b.mpg"/></pgc>
  </titles></titleset>
  <titleset><titles>
    <video format="pal" aspect="16:9" widescreen="nopanscan"/>
    <audio lang="fr"/>
    <pgc><vob file="p_c.mpg"/></pgc>
  </titles></titleset>'

# --- ntsc43 ---
dts_ok=1
clip n_a ntsc 4:3 12 ac3 dts lpcm 2>/dev/null || dts_ok=0
if [ $dts_ok = 1 ]; then
  n_a_audio='<audio lang="en"/><audio lang="es"/><audio lang="fr"/>'
else
  clip n_a ntsc 4:3 12 ac3 lpcm
  n_a_audio='<audio lang="en"/><audio lang="fr"/>'
fi
clip n_b ntsc 4:3 20 mp2 ac3
author ntsc43 NTSC "
  <titleset><titles>
    <video format=\"ntsc\" aspect=\"4:3\"/>
    $n_a_audio
    <pgc><vob file=\"n_a.mpg\" chapters=\"0,0:04,0:08\"/></pgc>
  </titles></titleset>
  <titleset><titles>
    <video format=\"ntsc\" aspect=\"4:3\"/>
    <audio lang=\"en\"/><audio lang=\"de\"/>
    <pgc><vob file=\"n_b.mpg\" chapters=\"0,0:06,0:12\"/></pgc>
  </titles></titleset>"

# --- gap: author three title sets, then drop the second ---
clip g_a pal 4:3 6 ac3
clip g_b pal 4:3 4 ac3
clip g_c pal 4:3 16 ac3 mp2
author gap PAL '
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="g_a.mpg"/></pgc></titles></titleset>
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="g_b.mpg"/></pgc></titles></titleset>
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/><audio lang="it"/>
    <pgc><vob file="g_c.mpg" chapters="0,0:08"/></pgc></titles></titleset>'
rm -f "$out"/gap/VIDEO_TS/VTS_02_*

# --- noaudio ---
clip q_a pal 4:3 6
author noaudio PAL '
  <titleset><titles><video format="pal" aspect="4:3"/>
    <pgc><vob file="q_a.mpg"/></pgc></titles></titleset>'

# --- film: soft telecine ---
# film_es FILE SECONDS: a 23.976 progressive picture sequence coded with the 3:2 flags.
film_es() {
  local label=()
  if ff -f lavfi -i "testsrc=duration=0.1" -vf "drawtext=text=x" -f null - 2>/dev/null; then
    label=(-vf "drawtext=text='F%{n}':fontsize=72:fontcolor=white:box=1:boxcolor=black:x=40:y=380")
  fi
  ff -f lavfi -i "testsrc=size=720x480:rate=24000/1001:duration=$2" "${label[@]}" -f yuv4mpegpipe \
     -pix_fmt yuv420p - | mpeg2enc -v 0 -f 8 -p -a 2 -b 4000 -4 4 -2 4 -o "$1" >"$work/mpeg2enc.log" 2>&1 ||
    { cat "$work/mpeg2enc.log" >&2; exit 1; }
}
film_es "$work/f_a.m2v" 20
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" -c:a ac3 -b:a 192k -ac 2 "$work/f_a.ac3"
mplex -v 0 -f 8 -o "$work/f_a.mpg" "$work/f_a.m2v" "$work/f_a.ac3" >/dev/null 2>&1
# The hybrid: film, video, film, one elementary stream (sequence end codes between the pieces cut).
film_es "$work/f_b1.m2v" 4
ff -f lavfi -i "testsrc=size=720x480:rate=30000/1001:duration=4" \
   -vf "drawtext=text='V%{n}':fontsize=72:fontcolor=white:box=1:boxcolor=black:x=40:y=380" \
   -c:v mpeg2video -flags +ilme+ildct -top 1 -b:v 4000k -maxrate 8000k -bufsize 1835k -g 18 -bf 2 \
   -aspect 4:3 -f mpeg2video "$work/f_b2.m2v" 2>/dev/null ||
ff -f lavfi -i "testsrc=size=720x480:rate=30000/1001:duration=4" \
   -c:v mpeg2video -flags +ilme+ildct -top 1 -b:v 4000k -maxrate 8000k -bufsize 1835k -g 18 -bf 2 \
   -aspect 4:3 -f mpeg2video "$work/f_b2.m2v"
{ head -c -4 "$work/f_b1.m2v"; head -c -4 "$work/f_b2.m2v"; cat "$work/f_b1.m2v"; } > "$work/f_b.m2v"
ff -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=12" -c:a ac3 -b:a 192k -ac 2 "$work/f_b.ac3"
mplex -v 0 -f 8 -o "$work/f_b.mpg" "$work/f_b.m2v" "$work/f_b.ac3" >/dev/null 2>&1
author film NTSC '
  <titleset><titles><video format="ntsc" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="f_a.mpg" chapters="0,0:05,0:10,0:15"/></pgc>
    <pgc><vob file="f_b.mpg"/></pgc></titles></titleset>'

# --- shapes ---
# author_with_menus NAME FORMAT BODY: like author, with a first-play jump to title set 1's menu.
author_with_menus() {
  local name=$1 fmt=$2 body=$3
  rm -rf "$out/$name"
  cat > "$work/$name.xml" <<XML
<dvdauthor dest="$out/$name">
  <vmgm><menus><pgc><post>jump titleset 1 menu;</post></pgc></menus></vmgm>
$body
</dvdauthor>
XML
  (cd "$work" && VIDEO_FORMAT=$fmt dvdauthor -x "$work/$name.xml" >"$work/$name.log" 2>&1) || {
    cat "$work/$name.log" >&2; exit 1; }
}
# colours CLIP COLOURS...: PAL 4:3 clip of 4 s segments of solid colour, AC3 tone
colours() {
  local name=$1; shift
  local inputs=() filt="" i=0
  for c in "$@"; do inputs+=(-f lavfi -i "color=c=$c:size=720x576:rate=25:duration=4"); filt+="[$i:v]"; i=$((i+1)); done
  ff "${inputs[@]}" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$((4*i))" \
     -filter_complex "${filt}concat=n=$i:v=1:a=0[v]" -map "[v]" -map "$i:a" -target pal-dvd -aspect 4:3 -g 10 \
     -b:v 1200k -maxrate 3000k -ar 48000 -c:a ac3 -b:a 192k -ac 2 "$work/$name.mpg"
}
colours s_a red green blue yellow
colours s_b red green blue
colours s_c red green blue
ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=2" -target pal-dvd -aspect 4:3 -an "$work/s_m.mpg"
author_with_menus shapes PAL '
  <titleset>
    <menus><video format="pal" aspect="4:3"/>
      <pgc entry="root"><vob file="s_m.mpg"/><post>jump title 1;</post></pgc></menus>
    <titles><video format="pal" aspect="4:3"/><audio lang="en"/>
      <pgc><vob file="s_a.mpg" chapters="0,0:04,0:08,0:12"/></pgc>
      <pgc><vob file="s_b.mpg" chapters="0,0:04,0:08"/></pgc>
      <pgc><vob file="s_c.mpg"><cell start="0" end="0:04" chapter="1"/><cell start="0:04" end="0:08" chapter="1"/><cell start="0:08"/></vob></pgc>
    </titles></titleset>'
vts=$out/shapes/VIDEO_TS/VTS_01_0.IFO
# Chain 2: its first two cells swap places in the playback order (and the cell position table).
# Chain 3: cells 2 and 3 become an angle block of two angles; the chain then plays 8 s.
perl -e '
  open(my $f, "+<:raw", $ARGV[0]) or die; local $/; my $d = <$f>;
  my $u16 = sub { unpack("n", substr($d, $_[0], 2)) };
  my $pgcit = unpack("N", substr($d, 0xCC, 4)) * 2048;
  my $pgc = sub { $pgcit + unpack("N", substr($d, $pgcit + 8 + 8 * ($_[0] - 1) + 4, 4)) };
  my $p2 = $pgc->(2); my $cp = $p2 + $u16->($p2 + 0xE8); my $cpos = $p2 + $u16->($p2 + 0xEA);
  my ($a, $b) = (substr($d, $cp, 24), substr($d, $cp + 24, 24));
  substr($d, $cp, 48) = $b . $a;
  ($a, $b) = (substr($d, $cpos, 4), substr($d, $cpos + 4, 4));
  substr($d, $cpos, 8) = $b . $a;
  my $p3 = $pgc->(3); $cp = $p3 + $u16->($p3 + 0xE8);
  substr($d, $cp + 24, 1) = chr((ord(substr($d, $cp + 24, 1)) & 0x0F) | 0x50);
  substr($d, $cp + 48, 1) = chr((ord(substr($d, $cp + 48, 1)) & 0x0F) | 0xD0);
  substr($d, $p3 + 4, 4) = "\x00\x00\x08\x40";
  seek($f, 0, 0); print $f $d; close $f;' "$vts"
cp "$vts" "${vts%.IFO}.BUP"
# The title VOB split in two files inside chain 1's second cell: the IFO's sector addresses run
# over the title set's VOB files as one space, as on a disc whose title crosses a 1 GB file.
v1=$out/shapes/VIDEO_TS/VTS_01_1.VOB
cut=$(( $(stat -c %s "$v1") * 3 / 20 ))
cut=$(( cut / 2048 * 2048 ))
tail -c +$((cut + 1)) "$v1" > "$out/shapes/VIDEO_TS/VTS_01_2.VOB"
truncate -s $cut "$v1"
# --- dense ---
ff -f lavfi -i "testsrc2=size=720x576:rate=25:duration=20,noise=alls=30:allf=t" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" -map 0:v -map 1:a \
   -target pal-dvd -aspect 16:9 -b:v 8000k -maxrate 9000k -c:a ac3 -b:a 192k -ac 2 -ar 48000 "$work/d_a.mpg"
author dense PAL '
  <titleset><titles>
    <video format="pal" aspect="16:9" widescreen="nopanscan"/><audio lang="en"/>
    <pgc><vob file="d_a.mpg" chapters="0,0:05,0:10,0:15"/></pgc></titles></titleset>'

# --- fields: interlaced top field first, bottom field first, progressive frames ---
# field_clip NAME TOP(1|0): a 4 s PAL clip coded interlaced with that field first.
field_clip() {
  ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=4" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
     -target pal-dvd -flags +ildct+ilme -top "$2" -aspect 4:3 -b:v 3000k -maxrate 6000k \
     -c:a ac3 -b:a 192k -ac 2 -ar 48000 "$work/$1.mpg"
}
field_clip i_t 1
field_clip i_b 0
ff -f lavfi -i "testsrc=size=720x576:rate=25:duration=4" -f yuv4mpegpipe -pix_fmt yuv420p - |
  mpeg2enc -v 0 -f 8 -I 0 -a 2 -b 3000 -o "$work/i_p.m2v" >"$work/mpeg2enc.log" 2>&1 ||
  { cat "$work/mpeg2enc.log" >&2; exit 1; }
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" -c:a ac3 -b:a 192k -ac 2 "$work/i_p.ac3"
mplex -v 0 -f 8 -o "$work/i_p.mpg" "$work/i_p.m2v" "$work/i_p.ac3" >/dev/null 2>&1
author fields PAL '
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="i_t.mpg"/></pgc>
    <pgc><vob file="i_b.mpg"/></pgc>
    <pgc><vob file="i_p.mpg"/></pgc></titles></titleset>'
# --- subs and subsfilm: subtitle streams drawing known shapes at known times ---
# Units: stream time-from time-to forced colour x y width height. Rows are given for 576 lines;
# on the NTSC disc y and the height are taken x 480/576. The "en" unit from 4 s is a picture of
# 2-pixel stripes (green and dark green) whose run-length code spans many packs and whose
# display crosses the cell change at 6 s and the VOB file cut at 5 s.
sub_units='
en 1.00 3.00 no  0xFF0000 40 40 160 80
en 4.00 7.00 yes stripes  280 40 400 96
en 9.00 10.00 no 0xFFFF00 40 320 160 80
en 12.00 14.00 yes 0xFFFFFF 520 320 160 80
fr 2.00 5.00 yes 0x0000FF 40 180 160 80
fr 8.00 11.00 no 0xFF00FF 280 460 160 80
fr 13.00 15.00 no 0x00FFFF 520 180 160 80'
# subs_mux IN OUT LINES: adds the two streams (0x20 en, 0x21 fr) to the program stream IN.
subs_mux() {
  local in=$1 result=$2 lines=$3 n=0 lang from to forced colour x y w h
  for lang in en fr; do
    printf '<subpictures><stream>\n' > "$work/subs_$lang.xml"
  done
  while read -r lang from to forced colour x y w h; do
    [ -n "$lang" ] || continue
    n=$((n + 1)); y=$((y * lines / 576)); h=$((h * lines / 576))
    if [ "$colour" = stripes ]; then
      ff -f lavfi -i "color=c=black:s=${w}x${h},format=gbrp,geq=r=0:g='if(mod(floor(X/2)\,2)\,255\,96)':b=0" -frames:v 1 \
         -pix_fmt rgb24 "$work/subs_$n.png"
    else
      ff -f lavfi -i "color=c=$colour:s=${w}x${h}" -frames:v 1 -pix_fmt rgb24 "$work/subs_$n.png"
    fi
    local force=""; [ "$forced" = yes ] && force=' force="yes"'
    printf '<spu start="00:00:%05.2f" end="00:00:%05.2f" image="%s" xoffset="%d" yoffset="%d"%s/>\n' \
      "$from" "$to" "$work/subs_$n.png" "$x" "$y" "$force" >> "$work/subs_$lang.xml"
  done <<< "$sub_units"
  local fmt=PAL; [ "$lines" = 480 ] && fmt=NTSC
  for lang in en fr; do printf '</stream></subpictures>\n' >> "$work/subs_$lang.xml"; done
  VIDEO_FORMAT=$fmt spumux -s0 "$work/subs_en.xml" < "$in" > "$work/subs_tmp.mpg" 2>"$work/spumux.log" &&
    VIDEO_FORMAT=$fmt spumux -s1 "$work/subs_fr.xml" < "$work/subs_tmp.mpg" > "$result" 2>>"$work/spumux.log" ||
    { cat "$work/spumux.log" >&2; exit 1; }
}
ff -f lavfi -i "color=c=gray:size=720x576:rate=25:duration=16" \
   -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=16" \
   -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=16" -map 0:v -map 1:a -map 2:a \
   -target pal-dvd -aspect 16:9 -b:v 1500k -maxrate 3000k -ar 48000 -c:a:0 ac3 -b:a:0 192k -ac:a:0 2 \
   -c:a:1 mp2 -b:a:1 192k -ac:a:1 2 "$work/u_a.mpg"
subs_mux "$work/u_a.mpg" "$work/u_as.mpg" 576
author subs PAL '
  <titleset><titles>
    <video format="pal" aspect="16:9" widescreen="nopanscan"/>
    <audio lang="en"/><audio lang="fr"/>
    <subpicture lang="en"/><subpicture lang="fr"/>
    <pgc><vob file="u_as.mpg" chapters="0,0:06,0:12"/></pgc>
  </titles></titleset>'
# The title's VOB data in two files, cut at 5 s (inside the striped unit's display).
v1=$out/subs/VIDEO_TS/VTS_01_1.VOB
cut=$(( $(stat -c %s "$v1") * 5 / 16 / 2048 * 2048 ))
tail -c +$((cut + 1)) "$v1" > "$out/subs/VIDEO_TS/VTS_01_2.VOB"
truncate -s $cut "$v1"
# The film: a grey 23.976 picture sequence coded with the 3:2 flags, then the same units.
ff -f lavfi -i "color=c=gray:size=720x480:rate=24000/1001:duration=16" -f yuv4mpegpipe -pix_fmt yuv420p - |
  mpeg2enc -v 0 -f 8 -p -a 2 -b 3000 -4 4 -2 4 -o "$work/u_f.m2v" >"$work/mpeg2enc.log" 2>&1 ||
  { cat "$work/mpeg2enc.log" >&2; exit 1; }
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=16" -c:a ac3 -b:a 192k -ac 2 "$work/u_f.ac3"
mplex -v 0 -f 8 -o "$work/u_f.mpg" "$work/u_f.m2v" "$work/u_f.ac3" >/dev/null 2>&1
subs_mux "$work/u_f.mpg" "$work/u_fs.mpg" 480
author subsfilm NTSC '
  <titleset><titles><video format="ntsc" aspect="4:3"/><audio lang="en"/>
    <subpicture lang="en"/><subpicture lang="fr"/>
    <pgc><vob file="u_fs.mpg" chapters="0,0:06,0:12"/></pgc></titles></titleset>'

# --- long (benchmarks) ---
if [ "${MAKE_LONG_DISC:-0}" = 1 ]; then
  clip l_a pal 4:3 150 ac3
  author long PAL '
  <titleset><titles><video format="pal" aspect="4:3"/><audio lang="en"/>
    <pgc><vob file="l_a.mpg" chapters="0,0:30,1:00,1:30,2:00"/></pgc></titles></titleset>'
fi

echo "$dts_ok" > "$out/.dts"
echo "$sum" > "$out/.stamp"
