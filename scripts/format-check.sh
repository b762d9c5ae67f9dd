#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C and C++ source follows the repository's .clang-format; lists the files that
# do not and exits non-zero. To fix: clang-format -i <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  scripts/install-deps.sh --test
fi
bad=()
while IFS= read -r f; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done < <(git ls-files '*.cpp' '*.h' '*.c')
if [ ${#bad[@]} -ne 0 ]; then
  printf 'Not formatted (clang-format -i fixes them):\n'
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "All sources formatted."
