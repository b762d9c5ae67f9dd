#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a user who is not root: as uid/gid 65534 (nobody) through setpriv when
# called as root, with a private home folder; as the calling user otherwise.
# Usage: as-user.sh COMMAND [ARGS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
home=$(mktemp -d /tmp/tarnwick-user-XXXXXX)
chown 65534:65534 "$home"
trap 'rm -rf "$home"' EXIT
setpriv --reuid=65534 --regid=65534 --clear-groups -- env HOME="$home" XDG_RUNTIME_DIR="$home" "$@"
