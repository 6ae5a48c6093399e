#!/usr/bin/env bash
# The demo directory: built from the shipped series, it loads as a sound database with every
# series complete.
set -euo pipefail
demo=$1 dump=$2 prices=$3 series=$3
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
# with the made-up figures of the lists: earnings, a dividend and the bond, all sound
mkdir "$dir/lists"
"$demo" "$dir/lists" --optionsschein --listenbeispiele "$series"/*.csv
lists=$("$dump" "$dir/lists/ZENTAR.DAT" "$dir/lists/ZENTAR.IDX")
tail -1 <<<"$lists" | grep -qx OK || { tail -20 <<<"$lists"; exit 1; }
grep -q 'eps/unit 4.44' <<<"$lists" || { echo "no earnings of IBM"; exit 1; }
grep -q '08.02.2001  exD  0.52' <<<"$lists" || { echo "no dividend of IBM"; exit 1; }
grep -A3 '"ANLEIHE 6% 2008"' <<<"$lists" | grep -q 'coupon 6% on 15.07.2008, 1 a year' ||
  { echo "no bond"; exit 1; }
echo "demo database OK"
