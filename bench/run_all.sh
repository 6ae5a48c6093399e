#!/usr/bin/env bash
# Runs every benchmark of the project with its reference tools in one go and prints one table:
# what was measured, our figure, the reference's, their ratio and the goal. The full output of
# each benchmark is kept in the log directory (default: a new one under /tmp).
# Usage: bench/run_all.sh [LOG-DIR]
# Builds build/ (RelWithDebInfo, g++, through ccache) when needed. Wants python3-pandas, node
# with talib-web (tools/install-deps.sh) and gnuplot-nox for the reference columns; without one
# its rows say so.
set -euo pipefail
cd "$(dirname "$0")/.."
log=${1:-$(mktemp -d /tmp/zentar-bench-XXXXXX)}
mkdir -p "$log"
source tools/ccache-env.sh
[ -e build/CMakeCache.txt ] ||
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_TESTS=OFF \
    "${launcher[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target zentar zentar-demo zentar-vtsend help_file \
  zentar-db-bench zentar-import-bench zentar-day-files-bench teletext-bench capture-bench \
  chart-bench ranking-bench indicator-bench zentar-gen zentar-dump >/dev/null
b=build/bench

run() {  # NAME COMMAND...: the output into LOG/NAME.txt, shown as it comes
  local name=$1
  shift
  echo "== $name: $*" >&2
  "$@" >"$log/$name.txt" 2>&1 || echo "   ($name ended with $?)" >&2
}
# the number after a pattern's first match in a log: field N of the line, stripped of units
field() { awk -v n="$3" "/$2/ {gsub(/[^0-9.eE+-]/, \"\", \$n); print \$n; exit}" "$log/$1.txt"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "" || b == "" || b + 0 == 0) print "-"; else printf "%.2f", a / b}'; }
rows=()
row() { rows+=("$(printf '%-34s %12s %12s %9s  %s' "$@")"); }

run db $b/zentar-db-bench 5000 2500
load=$(field db '^LoadDatabase' 2) plain=$(field db '^read\(\)' 2)
row "P1 load 5000 x 2500 (s)" "$load" "$plain read()" "$(ratio "$load" "$plain")" "at most 3 x read()"
row "P1 memory after the load (MiB)" "$(awk '/^VmRSS/ {print $7; exit}' "$log/db.txt")" "-" "-" "at most 64 MiB"

run import $b/zentar-import-bench
imp=$(field import '^import  ' 2) pandas=$(field import '^pandas read_csv' 3) wc=$(field import '^wc -l' 3)
row "P2 price files import (s)" "$imp" "${pandas:--} pandas" "$(ratio "$imp" "$pandas")" "below 1 x pandas"
row "P2 price files against wc -l" "$imp" "$wc wc" "$(ratio "$imp" "$wc")" "at most 10 x wc -l"

run dayfiles $b/zentar-day-files-bench 250 5000
imp=$(field dayfiles '^import  ' 2) pandas=$(field dayfiles '^pandas read_csv' 3) wc=$(field dayfiles '^wc -l' 3)
row "P2 250 day files x 5000 (s)" "$imp" "${pandas:--} pandas" "$(ratio "$imp" "$pandas")" "below 1 x pandas"
row "P2 day files against wc -l" "$imp" "$wc wc" "$(ratio "$imp" "$wc")" "at most 10 x wc -l"

run teletext $b/teletext-bench
row "page read through the card (us)" "$(awk '/us a page/ {for (i = 1; i < NF; i++) if ($(i + 1) == "us") print $i; exit}' "$log/teletext.txt")" "-" "-" "well under 1000 us"

run capture $b/capture-bench
row "P3 capture 30 pages (s virtual)" "$(awk '/capture ended after/ {print $(NF - 2); exit}' "$log/capture.txt")" \
  "$(awk '/with 4 circuits/ {print $(NF - 5); exit}' "$log/capture.txt") bound" \
  "$(awk '/with 4 circuits/ {gsub(/[^0-9.]/, "", $(NF - 2)); print $(NF - 2); exit}' "$log/capture.txt")" "at most 1.05 x bound"
run capture_cpu bench/capture_cpu.sh build/src/app/zentar 60
row "P3 CPU of a real-time capture (%)" "$(awk '/of one core/ {gsub(/\(/, "", $(NF - 4)); print $(NF - 4); exit}' "$log/capture_cpu.txt")" "-" "-" "under 2 %"

run chart $b/chart-bench
ours=$(awk '/^Chart screen/ {c = 1} c && /together/ {print $2; exit}' "$log/chart.txt")
gp=$(awk '/gnuplot, pngcairo/ {print $(NF - 3); exit}' "$log/chart.txt")
row "P4 chart + PNG (ms)" "$ours" "${gp:--} gnuplot" "$(ratio "$gp" "$ours")" "gnuplot at least 10 x"
# the terminal output of the chart in each form, the slower of 80 x 25 and 200 x 60
for form in braille "half blocks" ASCII sixel kitty iTerm2; do
  row "P4 terminal $form, slowest (ms)" "$(awk -v f="$form" '/^Chart screen/ {c = 1} c && index($0, "    " f " ") == 1 {v = $(NF - 1); if (v + 0 > m + 0) m = v} END {print m}' "$log/chart.txt")" "-" "-" "under 20 ms"
done

run ranking $b/ranking-bench 5000 2500
ours=$(field ranking '^four lists' 3)
pandas=$(awk '/^pandas read \+ pivot/ {r = $5} /^pandas four lists/ {l = $4} END {if (r != "") print r + l}' "$log/ranking.txt")
row "P5 four lists 5000 x 2500 (s)" "$ours" "${pandas:--} pandas" "$(ratio "$pandas" "$ours")" "pandas at least 5 x"

run idle bench/idle_cpu.sh build/src/app/zentar 30
row "P6 idle 30 s at the menu bar (s CPU)" "$(awk '/at the menu bar/ {print $(NF - 2); exit}' "$log/idle.txt")" "-" "-" "no CPU while waiting"

run indicators $b/indicator-bench 5000 2500
# the six kinds TA-Lib also has (distance has no counterpart there); the worst kind's ratio too
kinds='averages|relative strength|volatility|correlation|stochastic|momentum'
ours=$(awk -v k="^  ZENTAR ($kinds) " '$0 ~ k {s += $NF} END {if (s) print s}' "$log/indicators.txt")
talib=$(awk '/^  TA-Lib / {s += $NF; n++} END {if (n) print s}' "$log/indicators.txt")
worst=$(awk '/^  [a-z][a-z ]* \/ / {k = $0; sub(/ *\/.*/, "", k); sub(/^ */, "", k)
  if ($NF + 0 > w) {w = $NF + 0; n = k}} END {if (n != "") print n, w}' "$log/indicators.txt")
row "indicators 5000 x 2500 (ms CPU)" "$ours" "${talib:--} TA-Lib" "$(ratio "$ours" "$talib")" \
  "not slower than TA-Lib (slowest kind: ${worst:--})"

# the daily job with the real zentar: KRS-LESEN of one day file into a large database, of 250
# day files (the per-security files of the Kurse menu: the import rows above, and its fsyncs)
run daily python3 bench/daily_job.py build/src/app/zentar build/tools/zentar-gen \
  build/tools/zentar-dump build/data/ZENTAR.HLP
dj() { awk -v k="$1" -v f="$2" '$1 == k {for (i = 1; i < NF; i++) if ($i == f) {print $(i + 1); exit}}' "$log/daily.txt"; }
row "P7 KRS-LESEN 1 day x 5000 (s)" "$(dj day wall)" "$(dj day sqlite3) sqlite3" "$(dj day ratio)" "at most 0.5 x sqlite3"
allowed=$(awk -v n="$(dj day data)" -v i="$(dj day index)" 'BEGIN {if (n != "" && i != "") printf "%.1f", 4 * n + i}')
row "P7 1 day x 5000 written (KiB)" "$(dj day written)" "${allowed:--} 4 x new + index" "$(ratio "$(dj day written)" "$allowed")" "at most 1 x (4 x new + index)"
row "P7 250 day files x 5000 (s)" "$(dj days wall)" "$(dj days -l) wc -l" "$(dj days ratio)" "at most 6 x wc -l"
row "P7 250 day files: RSS (MiB), fsyncs" "$(dj days RSS)" "$(dj days fsyncs) fsyncs" "-" "under 32 MiB, a handful"
row "P7 1000 security files: fsyncs" "$(field import '^commits' 2)" "-" "-" "a handful, not thousands"

echo
printf '%-34s %12s %12s %9s  %s\n' "benchmark" "ours" "reference" "ratio" "goal"
printf '%s\n' "${rows[@]}"
echo
echo "full output of each benchmark: $log"
