#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZENTAR_FUZZ=ON -DZENTAR_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null
for f in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="tests/fuzz/corpus/${name#fuzz_}"
  mkdir -p "build-fuzz/corpus-$name"
  echo "fuzzing $name for ${seconds}s"
  regressions="tests/fuzz/regressions/${name#fuzz_}"
  # inputs that once broke a reader must stay harmless
  if [ -d "$regressions" ]; then
    "$f" $(find "$regressions" -type f) >"build-fuzz/$name.regressions.log" 2>&1 ||
      { tail -40 "build-fuzz/$name.regressions.log"; exit 1; }
  fi
  "$f" -max_total_time="$seconds" -print_final_stats=0 "build-fuzz/corpus-$name" "$corpus" \
    2>"build-fuzz/$name.log" || { tail -40 "build-fuzz/$name.log"; exit 1; }
done
