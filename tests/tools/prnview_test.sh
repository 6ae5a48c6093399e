#!/usr/bin/env bash
# zentar-prnview: small printer files of each kind made by hand become pictures of their size;
# a file that is no print, a missing file and a wrong command line are refused.
set -euo pipefail
view=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# HP: two rows of one byte (8 dots)
printf '\033*t100R\033*r0A\033*b1W\200\033*b1W\001\033*rB' > "$dir/hp.prn"
out=$("$view" "$dir/hp.prn" "$dir/hp.png") || fail "HP file refused"
[[ $out == *"8 x 2"* ]] || fail "HP size: $out"
[[ -s $dir/hp.png ]] || fail "no HP picture"

# Epson 9 pin, empty sequences: two bands of 3 columns
printf '\003\000\200\000\001\r\n\003\000\000\377\000\r\n' > "$dir/e9.prn"
out=$("$view" -t 0 "$dir/e9.prn" "$dir/e9.png") || fail "9-pin file refused"
[[ $out == *"3 x 16"* ]] || fail "9-pin size: $out"

# Epson 24 pin: one band of 2 columns, the first row of dots in the first column
printf '\002\000\340\000\000\000\000\000\r\n' > "$dir/e24.prn"
out=$("$view" -t 2 "$dir/e24.prn" "$dir/e24.png") || fail "24-pin file refused"
[[ $out == *"2 x 8"* ]] || fail "24-pin size: $out"
# a row on only some of its three pins is no print of the chart
printf '\002\000\300\000\000\000\000\000\r\n' > "$dir/bad24.prn"
if "$view" -t 2 "$dir/bad24.prn" "$dir/bad.png" 2>/dev/null; then fail "half a row taken"; fi

# two HP prints appended to one file: two pictures
cat "$dir/hp.prn" "$dir/hp.prn" > "$dir/two.prn"
"$view" "$dir/two.prn" "$dir/two.png" > /dev/null || fail "two prints refused"
[[ -s $dir/two.png && -s $dir/two-2.png ]] || fail "not two pictures"

# refusals
set +e
printf 'Hello\n' > "$dir/text.prn"
"$view" "$dir/text.prn" "$dir/x.png" 2>/dev/null; [[ $? == 2 ]] || fail "text taken"
"$view" "$dir/none.prn" "$dir/x.png" 2>/dev/null; [[ $? == 2 ]] || fail "missing file"
"$view" -t 7 "$dir/hp.prn" "$dir/x.png" 2>/dev/null; [[ $? == 1 ]] || fail "type 7 taken"
"$view" "$dir/hp.prn" 2>/dev/null; [[ $? == 1 ]] || fail "no output name taken"
"$view" "$dir/hp.prn" "$dir/no/such/dir.png" 2>/dev/null; [[ $? == 3 ]] || fail "unwritable picture"
echo ok
