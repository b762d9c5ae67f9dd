#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo and the manual pages pass their validators without a
# warning: desktop-file-validate, appstreamcli validate (no network) and man's own warnings.
# Usage: validate-metadata.sh SOURCE_DIR
set -euo pipefail
src=${1:?source folder}
status=0
out=$(desktop-file-validate "$src/desktop/org.tarnwick.Tarnwick.desktop" 2>&1) || status=1
[ -z "$out" ] || { echo "desktop-file-validate: $out"; status=1; }
appstreamcli validate --no-net --explain "$src/desktop/org.tarnwick.Tarnwick.metainfo.xml" || status=1
for page in "$src"/man/*.1; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || status=1
  [ -z "$out" ] || { echo "man $(basename "$page"): $out"; status=1; }
done
exit $status
