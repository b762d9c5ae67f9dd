#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarnwick need.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libx11-dev
  libdvdread-dev
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev
  ffmpeg vcdimager dvdauthor lsdvd mjpegtools
  xvfb xauth imagemagick clang-format clang-tidy
  genisoimage cdrdao desktop-file-utils appstream man-db qt6-qpa-plugins
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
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
