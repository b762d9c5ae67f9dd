#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Tarnwick needs. Idempotent: only packages that are missing are
# installed (with sudo when not run as root).
#   scripts/install-deps.sh          what building and running the program need (./run.sh)
#   scripts/install-deps.sh --test   that and what the tests, the checkers and the lint tools
#                                    need (./test.sh, CI's scripts)
set -euo pipefail

# Building the program, its CLI and its tools, and running them.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libx11-dev
  libdvdread-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  ffmpeg vcdimager dvdauthor genisoimage qt6-qpa-plugins
)
# The tests (their framework, the test discs' makers, the X server they run under, the players
# and readers they check outputs with), the layout and lint checks, and the package's checkers.
test_packages=(
  libgtest-dev libgmock-dev
  lsdvd mjpegtools cdrdao
  xvfb xauth imagemagick clang-format clang-tidy
  desktop-file-utils appstream man-db lintian
)

packages=("${run_packages[@]}")
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: install-deps.sh [--test]" >&2; exit 2 ;;
esac

# One query for all of them: a package that is not installed (or unknown) is missing.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  sed -n 's/ install ok installed$//p')
missing=()
for p in "${packages[@]}"; do
  [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
