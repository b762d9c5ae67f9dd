#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy (the checks of .clang-tidy) over every source of the program (src/), its tools
# (tools/) and the tests (tests/), using the compile commands of the build in ./build (configured
# here with them exported). Any finding is an error: the script then exits non-zero.
# Files or folders given as arguments narrow the run to them (scripts/tidy.sh src/platform).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v run-clang-tidy >/dev/null 2>&1; then
  scripts/install-deps.sh --test
fi
cmake -S . -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Qt's generated sources (moc) first, so that every include they provide exists; nothing else
# needs building.
if grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/CMakeCache.txt; then
  mapfile -t autogen < <(ninja -C build -t targets all | sed -n 's/^\([^/:]*_autogen\): phony$/\1/p')
else
  mapfile -t autogen < <(cmake --build build --target help | sed -n 's/^\.\.\. \(.*_autogen\)$/\1/p')
fi
cmake --build build -j"$(nproc)" --target "${autogen[@]}" >/dev/null
roots=("$@")
if [ ${#roots[@]} -eq 0 ]; then roots=(src tools tests); fi
mapfile -t files < <(find "${roots[@]}" -name '*.cpp' | sort)
# run-clang-tidy takes patterns that match the database's absolute paths: each file's own.
patterns=()
for f in "${files[@]}"; do
  patterns+=("/${f//./\\.}\$")
done
# Only the findings are shown: not the command lines, the colours or the counts of warnings
# suppressed in system headers. The compiler's own warnings are the compiler's business: a build
# configured with -Werror (CI's) does not turn clang's warnings into tidy errors.
if ! run-clang-tidy -quiet -p build -j"${TIDY_JOBS:-$(nproc)}" -extra-arg=-Wno-error "${patterns[@]}" 2>&1 |
  sed -u -e 's/\x1b\[[0-9;]*m//g' -e '/^clang-tidy[-0-9]* /d' -e '/^[0-9]* warnings\{0,1\} generated\.$/d' \
    -e '/^Suppressed [0-9]* warnings/d' -e '/^Use -header-filter/d'; then
  echo "tidy.sh: clang-tidy has findings (above)" >&2
  exit 1
fi
echo "tidy.sh: ${#files[@]} files, no findings"
