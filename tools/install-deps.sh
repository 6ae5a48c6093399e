#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZENTAR need, when missing.
set -euo pipefail
packages=(g++ clang cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libclang-rt-14-dev tmux python3 crashmail ccache
          libzvbi-dev libchafa-dev libglib2.0-dev faketime python3-beancount quantlib-python
          python3-pandas lintian dpkg-dev man-db xvfb xterm x11-apps xfonts-base ffmpeg kitty
          mlterm)
missing=()
# node and npm (for TA-Lib in the indicator tests) count as there when their commands are
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# TA-Lib for the indicator tests and benchmark, as the lock file in tests/analysis/oracle pins it
oracle="$(dirname "$0")/../tests/analysis/oracle"
if [ ! -d "$oracle/node_modules/talib-web" ]; then
  (cd "$oracle" && npm ci --no-audit --no-fund --silent)
fi
