#!/usr/bin/env bash
# Builds Tarnwick (the program and its tools only; the tests are ./test.sh's) and starts it.
# Arguments go to the program: ./run.sh Film.iso opens the window on that image.
set -euo pipefail
cd "$(dirname "$0")"
# The window needs a desktop session; say so before spending minutes on the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open; without a window use tarnwick-cli: scripts/build.sh --program, then build/app/tarnwick-cli --help" >&2
  exit 1
fi
scripts/build.sh --program
exec scripts/start.sh "$@"
