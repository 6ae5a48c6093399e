#!/usr/bin/env bash
# zentar-gen makes a database that zentar-dump finds in order; broken copies of it are named
# as broken, and garbage does not bring the dump down.
# Usage: dump_gen_test.sh ZENTAR_GEN ZENTAR_DUMP
set -euo pipefail
gen=$(realpath "$1")
dump=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs the dump; its exit code goes to rc, its output to $dir/out.
run_dump() {
  rc=0
  "$dump" "$@" >"$dir/out" 2>&1 || rc=$?
}

"$gen" "$dir/db" 20 50 3 >/dev/null
run_dump "$dir/db/ZENTAR.DAT" "$dir/db/ZENTAR.IDX"
[ "$rc" = 0 ] || fail "fresh database: exit $rc"
grep -qx OK "$dir/out" || fail "fresh database: no OK"
[ "$(grep -c '^Security ' "$dir/out")" = 20 ] || fail "fresh database: not 20 securities"
grep -q '"Konsumgüter"' "$dir/out" || fail "sector names are not shown in UTF-8"

# the same seed gives the same files
"$gen" "$dir/again" 20 50 3 >/dev/null
cmp -s "$dir/db/ZENTAR.DAT" "$dir/again/ZENTAR.DAT" || fail "same seed, different data file"

# security 2 points at the block of security 1
cp -r "$dir/db" "$dir/overlap"
dd if="$dir/db/ZENTAR.IDX" of="$dir/overlap/ZENTAR.IDX" bs=1 skip=6 seek=12 count=6 \
  conv=notrunc status=none
run_dump "$dir/overlap/ZENTAR.DAT" "$dir/overlap/ZENTAR.IDX"
[ "$rc" = 1 ] || fail "overlapping blocks: exit $rc"
grep -q 'overlap: security 1 "WERT00001" .* and security 2 ' "$dir/out" ||
  fail "overlapping blocks: the pair is not named"

# closes out of order and a date that does not exist (31.02.) in security 1
cp -r "$dir/db" "$dir/dates"
python3 - "$dir/dates" "$(grep -m1 -o 'from offset [0-9]*' "$dir/out" | grep -o '[0-9]*$')" <<'PY'
import struct, sys
d, offset = sys.argv[1], int(sys.argv[2])
pos = struct.unpack_from("<i", open(d + "/ZENTAR.IDX", "rb").read(), 6)[0] + offset
data = bytearray(open(d + "/ZENTAR.DAT", "rb").read())
first, second = data[pos:pos + 4], data[pos + 4:pos + 8]
data[pos:pos + 4], data[pos + 4:pos + 8] = second, first
struct.pack_into("<H", data, pos + 8, (44 << 9) | (2 << 5) | 31)
open(d + "/ZENTAR.DAT", "wb").write(data)
PY
run_dump "$dir/dates/ZENTAR.DAT" "$dir/dates/ZENTAR.IDX"
[ "$rc" = 1 ] || fail "dates out of order: exit $rc"
grep -q 'close entry 2 (.*) is not after the one before it' "$dir/out" ||
  fail "dates out of order: not named"
grep -q 'close entry 3 has no valid date' "$dir/out" || fail "31.02.: not named"

# only the data file named: the index next to it, in whatever case, not the one in the current
# directory (here the broken one)
cp -r "$dir/db" "$dir/lower"
mv "$dir/lower/ZENTAR.IDX" "$dir/lower/zentar.idx"
cd "$dir/overlap"
run_dump "$dir/lower/ZENTAR.DAT"
cd - >/dev/null
[ "$rc" = 0 ] || fail "index next to the data file: exit $rc"
grep -qx "Index file $dir/lower/zentar.idx: .*" "$dir/out" ||
  fail "index next to the data file: not zentar.idx of that directory"

# a data file cut in half
cp -r "$dir/db" "$dir/short"
size=$(stat -c %s "$dir/db/ZENTAR.DAT")
truncate -s $((size / 2)) "$dir/short/ZENTAR.DAT"
run_dump --no-prices "$dir/short/ZENTAR.DAT" "$dir/short/ZENTAR.IDX"
[ "$rc" = 1 ] || fail "truncated data file: exit $rc"
grep -q 'security 20 .* lies outside the data file' "$dir/out" ||
  fail "truncated data file: the last block is not named"
grep -q 'gap table .* lies outside the data file' "$dir/out" ||
  fail "truncated data file: the gap table is not named"

# garbage: the files swapped, and a file of one repeated byte
run_dump "$dir/db/ZENTAR.IDX" "$dir/db/ZENTAR.DAT"
[ "$rc" = 1 ] || fail "swapped files: exit $rc"
head -c 70000 /dev/zero | tr '\0' '\377' >"$dir/ff"
run_dump "$dir/ff" "$dir/ff"
[ "$rc" = 1 ] || fail "a file of 0xFF bytes: exit $rc"

# a file that is not there
run_dump "$dir/none.dat" "$dir/db/ZENTAR.IDX"
[ "$rc" = 2 ] || fail "missing file: exit $rc"
echo "dump_gen_test: all passed"
