#!/usr/bin/env bash
# Builds Tarnwick and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
export TARNWICK_NO_POWEROFF=1
scripts/build.sh
cd build
# Tests that need a real X display run under xvfb-run; the rest use Qt's offscreen platform.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 "$@"
