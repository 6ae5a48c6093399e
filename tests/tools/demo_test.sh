#!/usr/bin/env bash
# The demo directory: built from the shipped series, it loads as a sound database with every
# series complete.
set -euo pipefail
demo=$1 dump=$2 prices=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$demo" "$dir" "$prices"/*.csv
out=$("$dump" --no-prices "$dir/ZENTAR.DAT" "$dir/ZENTAR.IDX")
echo "$out" | tail -1 | grep -qx OK || { echo "$out" | tail -20; exit 1; }
for f in "$prices"/*.csv; do
  lines=$(($(wc -l < "$f") - 1))
  echo "$out" | grep -q " $lines closes" || { echo "no security with $lines closes ($f)"; exit 1; }
done
grep -q '^KRSEXT=\*\.KRS' "$dir/ZENTAR.CFG"
# the indices keep a decimal (factor 10): 1628.75 is stored as 16288, not as 1629
prices=$("$dump" "$dir/ZENTAR.DAT" "$dir/ZENTAR.IDX")
grep -q '01.07.1991  16288  1628.8' <<<"$prices" ||
  { echo "DAX of 1.7.1991 not stored with its decimal"; exit 1; }
echo "demo database OK"
