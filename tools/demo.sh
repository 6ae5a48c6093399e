#!/usr/bin/env bash
# Builds ZENTAR and starts it in the demo data directory demo/ (made on first use from data/).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc)"
mkdir -p demo
cp build-demo/data/ZENTAR.HLP demo/ZENTAR.HLP  # the program's own file: always the newest
# On first use: a configuration and a database with the real series of data/prices, and a
# warrant on one of them whose prices are computed.
if [ ! -e demo/ZENTAR.DAT ]; then
  build-demo/tools/zentar-demo demo --optionsschein data/prices/*.csv
fi
cd demo
# the demo's today: the last trading day of its series (they end between 1998 and 2007)
last=$(for f in ../data/prices/*.csv; do tail -1 "$f" | cut -c1-10; done | sort | tail -1)
exec ../build-demo/src/app/zentar --heute "${last:8:2}.${last:5:2}.${last:0:4}" "$@"
