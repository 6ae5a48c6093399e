#!/usr/bin/env bash
# Builds the libFuzzer targets (in the test tree, see tools/test-build.sh) and runs each for the
# given seconds (default 15), as many at a time as there are processors.
# Usage: tools/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # absolute paths: a fuzzer may change its directory
seconds=${1:-15}
tools/test-build.sh fuzzers zentar-vtsend >/dev/null
out=$root/build-test/fuzz
mkdir -p "$out"
rm -f "$out"/*.failed

# Seeds besides tests/fuzz/corpus: the real teletext pages of ../shared/testdata (read from
# there, never kept in the repository), each sent as the tests send them, as a T42 stream and
# as a transport stream.
pages=$root/../shared/testdata/teletext/pages
if [ -d "$pages" ]; then
  mkdir -p "$out/seeds-t42_stream" "$out/seeds-dvb_ts"
  for page in "$pages"/*.txt; do
    stem=$(basename "$page" .txt)
    "$root/build-test/tools/zentar-vtsend" --umlauf 0 --t42 "$page" \
      -o "$out/seeds-t42_stream/$stem.t42" >/dev/null
    "$root/build-test/tools/zentar-vtsend" --umlauf 0 --ts "$page" \
      -o "$out/seeds-dvb_ts/$stem.ts" >/dev/null
  done
fi

# One fuzzer: first the inputs that once broke a reader (they must stay harmless), then new ones.
fuzz_one() {
  local f=$1 name=${1##*/}
  local corpus=$root/tests/fuzz/corpus/${name#fuzz_} regressions=$root/tests/fuzz/regressions/${name#fuzz_}
  if [ -d "$regressions" ]; then
    "$f" $(find "$regressions" -type f) >"$out/$name.regressions.log" 2>&1 || {
      echo "$name: an input of $regressions fails:"
      tail -40 "$out/$name.regressions.log"
      return 1
    }
  fi
  mkdir -p "$out/corpus-$name"
  local seeds=()
  [ -d "$out/seeds-${name#fuzz_}" ] && seeds=("$out/seeds-${name#fuzz_}")
  "$f" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$out/$name-" \
    "$out/corpus-$name" "$corpus" "${seeds[@]}" \
    2>"$out/$name.log" || {
    echo "$name found a failing input:"
    tail -40 "$out/$name.log"
    return 1
  }
}

parallel=$(nproc)
for f in "$root"/build-test/tests/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  echo "fuzzing ${f##*/} for ${seconds}s"
  { fuzz_one "$f" || touch "$out/${f##*/}.failed"; } &
done
wait
if compgen -G "$out/*.failed" >/dev/null; then
  echo "fuzzing failed: $(cd "$out" && echo *.failed | sed 's/\.failed//g')"
  exit 1
fi
