#!/usr/bin/env bash
# Builds ZENTAR with AddressSanitizer and UndefinedBehaviorSanitizer and builds the Debian
# package (g++ -O2), checks it with lintian and installs, runs and removes it; then runs every
# test, the terminal and batch tests also on the package's optimised zentar, and each fuzzer
# briefly. Everything it needs is installed first; the formatting and the layers of the includes
# (tools/check-layers.py) are checked before, and every compiler warning is an error.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/check-format.sh
tools/check-layers.py
ZENTAR_E2E_SECOND_BINARY=$PWD/build-deb/src/app/zentar tools/test-build.sh
tools/package.sh --install-test
ctest --test-dir build-test -j "$(nproc)" --output-on-failure
tools/fuzz.sh "${FUZZ_SECONDS:-15}"
