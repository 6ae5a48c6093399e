#!/usr/bin/env bash
# CPU time a teletext capture uses while it waits for a page that does not come: a batch run
# VT-LESEN against the simulated card, whose broadcast lacks the page asked for.
# Usage: bench/capture_cpu.sh [path-to-zentar] [seconds]
# Without a program it takes build/src/app/zentar (RelWithDebInfo, built when missing).
set -euo pipefail
bin=${1:+$(realpath "$1")}
seconds=${2:-20}
cd "$(dirname "$0")/.."
build() {
  [ -e build/CMakeCache.txt ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_TESTS=OFF >/dev/null
  cmake --build build -j "$(nproc)" --target "$@" >/dev/null
}
if [ -z "$bin" ]; then
  bin=$PWD/build/src/app/zentar
  [ -x "$bin" ] || build zentar
fi
tree=$(dirname "$bin")/../..
[ -e "$tree/data/ZENTAR.HLP" ] && [ -x "$tree/tools/zentar-vtsend" ] || build help_file zentar-demo zentar-vtsend
dir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cp "$tree/data/ZENTAR.HLP" "$dir/"
"$tree/tools/zentar-demo" "$dir" --wertpapier "ALPHA AG" >/dev/null
printf ' 100 ZENTXT\n' >"$dir/100.txt"
"$tree/tools/zentar-vtsend" "$dir/100.txt" -o "$dir/SENDUNG.T42" >/dev/null
printf '245\r\n01 Alpha\r\n' >"$dir/WARTEN.VT"
sed -i 's/^VTIO=.*/VTIO=300/; s/^VTQUEL=.*/VTQUEL=SENDUNG.T42/; s/^VTTIME=.*/VTTIME=0/' "$dir/ZENTAR.CFG"
(cd "$dir" && exec "$bin" VT-LESEN WARTEN.VT </dev/null >/dev/null 2>&1) &
pid=$!
sleep 3  # start-up and the signal check
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN {printf "capture waiting %ds for a page: %.3f s CPU (%.2f %% of one core)\n", s, t / hz, 100 * t / hz / s}'
