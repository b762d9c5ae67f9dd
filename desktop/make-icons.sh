#!/usr/bin/env bash
# Renders the program's icon (icons/org.tarnwick.tarnwick.svg, drawn by hand) into the PNG sizes
# of the hicolor icon theme (icons/<size>x<size>/) and into the window's own icon
# (resources/icon.png, 64 px). The PNG files are kept in the repository; run this (it needs
# rsvg-convert, Debian's librsvg2-bin) only after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/icons"
id=org.tarnwick.tarnwick
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$id.svg" -o "${size}x${size}/$id.png"
done
cp 64x64/$id.png ../../resources/icon.png
