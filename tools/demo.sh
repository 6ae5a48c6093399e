#!/usr/bin/env bash
# Builds ZENTAR and starts it in the demo data directory demo/ (made on first use from data/).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
mkdir -p demo
for f in data/*; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  [ "$name" = README.md ] && continue
  [ -e "demo/$name" ] || cp "$f" "demo/$name"
done
cp build/data/ZENTAR.HLP demo/ZENTAR.HLP  # the program's own file: always the newest
cd demo
exec ../build/src/app/zentar "$@"
