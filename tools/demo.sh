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
  build-demo/tools/zentar-demo demo --optionsschein --listenbeispiele data/prices/*.csv
fi
cd demo
# the demo's today: the last day on which at least half of its series have a close (they
# end between 1998 and 2007), so that lists, charts and the warrant show something
heute=$(python3 - ../data/prices/*.csv <<'EOF'
import collections, sys
days = collections.Counter(line[:10] for f in sys.argv[1:] for line in open(f).read().split()[1:])
last = max(d for d, n in days.items() if 2 * n >= len(sys.argv) - 1)
print("%s.%s.%s" % (last[8:10], last[5:7], last[0:4]))
EOF
)
exec ../build-demo/src/app/zentar --heute "$heute" "$@"
