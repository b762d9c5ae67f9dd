#!/usr/bin/env bash
# Starts the built program from its application folder.
set -euo pipefail
cd "$(dirname "$0")/../build/app"
exec ./tarnwick "$@"
