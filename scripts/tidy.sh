#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the program's sources in src/, using the
# compile commands of the build in ./build (configured here with them exported). Exits non-zero
# on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# Qt's generated sources (moc, rcc) first, so that their headers exist.
cmake --build build -j"$(nproc)" --target tarnwick tarnwick-cli >/dev/null
files=$(find src -name '*.cpp' | sort)
run-clang-tidy -quiet -p build -j"$(nproc)" $files
