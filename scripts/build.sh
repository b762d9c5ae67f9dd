#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds Tarnwick into ./build (the application folder is build/app).
#   scripts/build.sh             everything: the program, its tools and the tests (./test.sh)
#   scripts/build.sh --program   the program, tarnwick-cli and their tools only (./run.sh): the
#                                packages for the tests and the lint tools are not installed,
#                                and a build with nothing to do prints nothing
# A new build folder is made for Ninja when it is installed (scripts/install-deps.sh installs it);
# one made earlier keeps its generator. The build is configured again only when it is new or a
# setting asked for here differs from the one it has; otherwise the build tool itself configures
# again when a CMakeLists.txt has changed. When ccache is installed, compiles go through it
# (developers' machines with several work trees).
# TARNWICK_WERROR=ON turns every compiler warning into an error (CI); CMAKE_BUILD_TYPE picks the
# build type (RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=all
case "${1:-}" in
  --program) mode=program ;;
  "") ;;
  *) echo "usage: scripts/build.sh [--program]" >&2; exit 2 ;;
esac
if [ $mode = all ]; then scripts/install-deps.sh --test; else scripts/install-deps.sh; fi

wanted=("CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo}" "TARNWICK_WERROR=${TARNWICK_WERROR:-OFF}")
[ $mode = program ] || wanted+=(BUILD_TESTING=ON)
cache=build/CMakeCache.txt
configure=()
if [ ! -f $cache ]; then
  command -v ninja >/dev/null 2>&1 && configure+=(-G Ninja)
  [ $mode = all ] || configure+=(-DBUILD_TESTING=OFF)
  if command -v ccache >/dev/null 2>&1; then
    configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  configure+=("${wanted[@]/#/-D}")
else
  for w in "${wanted[@]}"; do
    grep -qx "${w%%=*}:[A-Z]*=${w#*=}" $cache || configure+=("-D$w")
  done
fi
[ ${#configure[@]} -eq 0 ] || cmake -S . -B build "${configure[@]}" >/dev/null

if [ $mode = all ]; then
  cmake --build build -j"$(nproc)"
  exit 0
fi
# The program alone. What a build with nothing to do prints (Ninja's check of the source folders
# and its "no work to do") is left out; a real build shows its progress as it goes.
cmake --build build -j"$(nproc)" --target programs |
  { grep --line-buffered -vx -e '\[[0-9]*/[0-9]*\] Re-checking globbed directories\.\.\.' \
      -e 'ninja: no work to do\.' || true; }
