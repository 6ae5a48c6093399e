#!/usr/bin/env bash
# CPU time the program uses while it waits at the menu bar for a key.
# Usage: bench/idle_cpu.sh [path-to-zentar] [seconds]
# Without a program it takes build/src/app/zentar, and builds it (RelWithDebInfo in build/)
# when it is not there. The program runs in tmux in a temporary directory with the help file
# and the demo database, and is measured once it shows the menu bar.
set -euo pipefail
bin=${1:+$(realpath "$1")}
seconds=${2:-10}
cd "$(dirname "$0")/.."

# Builds targets in build/ (configured on first use).
build() {
  [ -e build/CMakeCache.txt ] ||
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_TESTS=OFF >/dev/null
  cmake --build build -j "$(nproc)" --target "$@" >/dev/null
}

# The help file and the demo tool: beside the program when it comes from a build tree,
# otherwise from build/.
if [ -z "$bin" ]; then
  bin=$PWD/build/src/app/zentar
  [ -x "$bin" ] || build zentar
fi
tree=$(dirname "$bin")/../..
help=$tree/data/ZENTAR.HLP
demo=$tree/tools/zentar-demo
if [ ! -e "$help" ] || [ ! -x "$demo" ]; then
  build help_file zentar-demo
  help=build/data/ZENTAR.HLP
  demo=build/tools/zentar-demo
fi

sock=zentar-idle-$$
dir=$(mktemp -d)
trap 'tmux -L $sock kill-server 2>/dev/null; rm -rf "$dir"' EXIT
cp "$help" "$dir/ZENTAR.HLP"
"$demo" "$dir" data/prices/*.csv >/dev/null

screen() { tmux -L $sock capture-pane -p -t idle; }
ended() { [ "$(tmux -L $sock display-message -p -t idle '#{pane_dead}')" = 1 ]; }
# Waits up to 20 s for a text on the screen; false when it does not come.
wait_for() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    ended && return 1
    sleep 0.1
  done
  return 1
}
bar="Kurse     Depot     Chart     Archiv     Listen      Einstellung     Quit"
fail() {
  echo "idle_cpu.sh: $1. The screen:" >&2
  screen >&2
  exit 1
}

# the pane stays when the program ends, so a failure can show its screen
tmux -L $sock -u start-server \; set-option -g remain-on-exit on \; \
  new-session -d -s idle -x 80 -y 25 -c "$dir" "env LANG=C.UTF-8 TERM=xterm-256color $bin"
pid=$(tmux -L $sock display-message -p -t idle '#{pane_pid}')
# the title screen stays until a key once the database is loaded
wait_for "DPMI-Ver. 1.12" || fail "no title screen"
for _ in $(seq 200); do
  screen | grep -q "bitte warten" || break
  sleep 0.1
done
tmux -L $sock send-keys -t idle Enter
wait_for "$bar" || fail "the menu bar does not show"
sleep 1  # let it settle

ticks() {
  ended && fail "the program ended"
  awk '{print $14 + $15}' "/proc/$pid/stat"
}
before=$(ticks)
sleep "$seconds"
after=$(ticks)
screen | grep -qF -- "$bar" || fail "the menu bar went away while measuring"
hz=$(getconf CLK_TCK)
echo "idle ${seconds}s at the menu bar: $(awk -v t=$((after - before)) -v hz="$hz" \
  'BEGIN{printf "%.3f", t/hz}') s CPU"
