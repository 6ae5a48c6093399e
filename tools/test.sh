#!/usr/bin/env bash
# Builds ZENTAR with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test, then
# runs each fuzzer briefly, and builds the Debian package, checks it with lintian and installs,
# runs and removes it. Everything it needs is installed first.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/test-build.sh
ctest --test-dir build-test -j "$(nproc)" --output-on-failure
tools/fuzz.sh "${FUZZ_SECONDS:-15}"
tools/package.sh --install-test
