#!/usr/bin/env bash
# Configures and builds the test tree build-test: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the tests and the libFuzzer targets in one build. ccache keeps
# the objects in the user's home (~/.cache/ccache), so a new clone on the same machine builds
# from the cache. ZENTAR_E2E_SECOND_BINARY, when set, names a second zentar (an optimised
# build) that the terminal and batch tests run on as well (empty: none; unset: as before).
# Usage: tools/test-build.sh [target...]   (default: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache-env.sh
second=()
[ -z "${ZENTAR_E2E_SECOND_BINARY+set}" ] ||
  second=(-DZENTAR_E2E_SECOND_BINARY="$ZENTAR_E2E_SECOND_BINARY")
CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTAR_FUZZ=ON -DZENTAR_WERROR=ON \
  "${second[@]}" "${launcher[@]}" >/dev/null
cmake --build build-test -j "$(nproc)" ${1:+--target "$@"}
