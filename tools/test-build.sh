#!/usr/bin/env bash
# Configures and builds the test tree build-test: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests and the libFuzzer targets in one build. ccache keeps
# the objects in the user's home (~/.cache/ccache), so a new clone on the same machine builds
# from the cache.
# Usage: tools/test-build.sh [target...]   (default: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the checkout count as relative, so clones in other directories share entries.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTAR_FUZZ=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-test -j "$(nproc)" ${1:+--target "$@"}
