#!/usr/bin/env bash
# Builds ZENTAR with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, then
# runs each fuzzer briefly. Everything it needs is installed first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTAR_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure
tools/fuzz.sh "${FUZZ_SECONDS:-15}"
