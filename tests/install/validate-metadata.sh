#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry, the AppStream metainfo, the icons and the manual pages pass their checks
# without a remark: desktop-file-validate, appstreamcli validate --pedantic (no network), every
# hicolor size of the icon at its size, and man's own warnings.
# Usage: validate-metadata.sh SOURCE_DIR
set -euo pipefail
src=${1:?source folder}
id=org.tarnwick.tarnwick
status=0
out=$(desktop-file-validate "$src/desktop/$id.desktop" 2>&1) || status=1
[ -z "$out" ] || { echo "desktop-file-validate: $out"; status=1; }
out=$(appstreamcli validate --no-net --pedantic --explain "$src/desktop/$id.metainfo.xml" 2>&1) || status=1
[ "$out" = "✔ Validation was successful." ] || { echo "appstreamcli: $out"; status=1; }
for size in 16 22 24 32 48 64 128 256 512; do
  png="$src/desktop/icons/${size}x${size}/$id.png"
  # a PNG's width and height: 4-byte big-endian numbers at bytes 16 and 20 (its IHDR chunk)
  got=$( (head -c 24 "$png" | tail -c 8 | od -An -tu1 | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}') 2>/dev/null || true)
  [ "$got" = "${size}x${size}" ] || { echo "icon $png: ${got:-missing}, expected ${size}x${size}"; status=1; }
done
grep -q '<svg' "$src/desktop/icons/$id.svg" || { echo "no scalable icon"; status=1; }
for page in "$src"/man/*.1; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || status=1
  [ -z "$out" ] || { echo "man $(basename "$page"): $out"; status=1; }
done
exit $status
