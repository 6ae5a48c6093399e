#!/usr/bin/env bash
# Builds the Debian package of ZENTAR (g++ with -O2 and debug information, stripped when packed;
# installed under /usr) and checks it with lintian: errors fail, warnings are listed. The
# package ends up in build-deb/. (-O3 is left out: g++ 12 gives false -Wrestrict warnings there.)
# Usage: tools/package.sh [--install-test]   (also dpkg -i, a run, dpkg -r; needs root)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
source tools/ccache-env.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTAR_TESTS=OFF \
  -DZENTAR_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build build-deb -j "$(nproc)" --target zentar zentar-demo zentar-dump zentar-vtsend \
  zentar-vtshow zentar-prnview help_file man_page
(cd build-deb && cpack -G DEB >/dev/null)
deb=$(ls build-deb/zentar_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Installed-Size\):/  &/p'
# lintian: E: lines fail, the rest is shown
lintian --no-tag-display-limit "$deb" >build-deb/lintian.txt 2>&1 || true
grep -E '^[EW]: ' build-deb/lintian.txt || echo "lintian: no errors, no warnings"
if grep -q '^E: ' build-deb/lintian.txt; then
  echo "lintian found errors" >&2
  exit 1
fi
if [ "${1:-}" = --install-test ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo dpkg -i "$deb"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # the installed program finds its help file in /usr/share/zentar and runs a job there
  zentar --version
  zentar-demo "$work" /usr/share/zentar/prices/*.csv >/dev/null
  (cd "$work" && zentar KRS-SCHREIBEN 14.12.1998 </dev/null >/dev/null 2>&1)
  grep -q "^IBM" "$work/14-12-98.KRS" || { echo "installed zentar wrote no price file" >&2; exit 1; }
  man -w zentar >/dev/null
  $sudo dpkg -r zentar
  if [ -e /usr/bin/zentar ] || [ -e /usr/share/zentar ]; then
    echo "dpkg -r left files behind" >&2
    exit 1
  fi
  echo "installed, ran and removed cleanly"
fi
