#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program from its application folder.
#
# On a machine without a DVD drive (no optical drive in /sys/block) and without TARNWICK_DRIVES
# set, the program is started on Tarnwick's own sample disc (scripts/sample-disc.sh, made once
# into build/sample-disc), so RIP IT works at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

has_optical_drive() {
  local d
  for d in /sys/block/sr*; do
    [ -e "$d" ] && return 0
  done
  return 1
}

if [ -z "${TARNWICK_DRIVES:-}" ] && ! has_optical_drive; then
  if sample=$("$root/scripts/sample-disc.sh" "$root/build/sample-disc"); then
    echo "No DVD drive found: starting on the sample disc $sample" >&2
    export TARNWICK_DRIVES="$sample"
  else
    echo "No DVD drive found, and the sample disc could not be made." >&2
  fi
fi

cd "$root/build/app"
exec ./tarnwick "$@"
