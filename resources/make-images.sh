#!/usr/bin/env bash
# Draws the program's pictures (banner, donation button, link pointer) with ImageMagick.
# The PNG files are kept in the repository; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

# Banner: 609 x 65 px (9135 x 975 twips); a disc on the left, the name and the job.
convert -size 609x65 gradient:'#0b2447'-'#19376d' \
  -fill '#a5d7e8' -draw "circle 38,32 38,6" -fill '#19376d' -draw "circle 38,32 38,24" \
  -fill '#576cbc' -draw "circle 38,32 38,29" \
  -font DejaVu-Sans-Bold -pointsize 30 -fill white -annotate +80+40 'Tarnwick' \
  -font DejaVu-Sans -pointsize 13 -fill '#a5d7e8' -annotate +262+38 'DVD-Video to Video CD, SVCD and bin/cue' \
  banner.png

# The icon (icon.png) is rendered from the desktop icon's SVG by desktop/make-icons.sh.

# Donation picture: 65 x 33 px (975 x 495 twips), no border.
convert -size 65x33 xc:'#ffc439' -fill '#0b2447' -font DejaVu-Sans-Bold -pointsize 12 \
  -gravity center -annotate +0+0 'Donate' donate.png

# Link pointer: a small hand-like arrow, hot spot at (6,1).
convert -size 24x24 xc:none -fill white -stroke black -strokewidth 1 \
  -draw "polygon 6,1 6,18 10,14 13,21 16,20 13,13 19,13" pointer.png

# The About window's banner: 313 x 65 px (4695 x 975 twips).
convert -size 313x65 gradient:'#0b2447'-'#19376d' \
  -fill '#a5d7e8' -draw "circle 38,32 38,6" -fill '#19376d' -draw "circle 38,32 38,24" \
  -fill '#576cbc' -draw "circle 38,32 38,29" \
  -font DejaVu-Sans-Bold -pointsize 30 -fill white -annotate +80+40 'Tarnwick' \
  banner-about.png
