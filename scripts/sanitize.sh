#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tarnwick with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan and runs
# the tests there: the unit tests, the tool tests (the IFO fuzz test among them) and the
# end-to-end runs (every test program and every tool they start carries the sanitizers). A report from any process fails the run, even one
# from a tool whose failure a test expected: the reports are written to build-asan/sanitizer/ and
# listed at the end.
# Usage: scripts/sanitize.sh [ctest arguments, for example -R VStrip]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
export TARNWICK_NO_POWEROFF=1

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"

reports="$PWD/build-asan/sanitizer"
rm -rf "$reports" "$reports.expected"
mkdir -p "$reports"
# Leaks are left out: Qt and fontconfig keep their caches until exit, which is no fault of ours.
# strict_string_checks stays off: libxkbcommon (under Qt's X platform) hands strndup a buffer without
# a terminating zero, which is legal but reported by that check.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:log_path=$reports/asan:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"

cd build-asan
status=0
# Without arguments: every test but the window's widget and X tests and the installed-copy tests,
# which exercise Qt and the packaging rather than our handling of input (and are slow here).
if [ $# -eq 0 ]; then
  set -- -E '^(MainWindow|WindowRun|XWindows|install)'
fi
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "$@" || status=$?

# The encoder tries a second pass's opening in a child process because FFmpeg 5.1 frees its rate
# control's expressions twice when it refuses the first pass's statistics: that child's report is
# the fault the trial exists for, and the encoder falls back on one pass. It is set aside.
for f in "$reports"/*; do
  [ -e "$f" ] || continue
  if grep -q 'secondPassOpens' "$f" && grep -q 'double-free' "$f"; then
    mkdir -p "$reports.expected"
    mv "$f" "$reports.expected/"
  fi
done

if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "=== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit $status
