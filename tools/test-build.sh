#!/usr/bin/env bash
# Configures and builds the test tree build-test: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests and the libFuzzer targets in one build. ccache keeps
# the objects in the user's home (~/.cache/ccache), so a new clone on the same machine builds
# from the cache.
# Usage: tools/test-build.sh [target...]   (default: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache-env.sh
CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTAR_FUZZ=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-test -j "$(nproc)" ${1:+--target "$@"}
