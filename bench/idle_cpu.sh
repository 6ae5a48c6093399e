#!/usr/bin/env bash
# CPU time the program uses while it waits at the menu bar for a key.
# Usage: bench/idle_cpu.sh [path-to-zentar] [seconds]
set -euo pipefail
bin=$(realpath "${1:-build/src/app/zentar}")
seconds=${2:-10}
sock=zentar-idle-$$
dir=$(mktemp -d)
trap 'tmux -L $sock kill-server 2>/dev/null; rm -rf "$dir"' EXIT
tmux -L $sock -u new-session -d -x 80 -y 25 -c "$dir" "env LANG=C.UTF-8 TERM=xterm-256color $bin"
sleep 1
pid=$(pgrep -n -f "^$bin\$")
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle ${seconds}s at the menu bar: $(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN{printf "%.3f", t/hz}') s CPU"
