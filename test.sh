#!/usr/bin/env bash
# Builds Vesk with its tests and benchmarks (installing what they need), builds
# the show for the browser (./web.sh --build), and runs every test, the browser
# ones in headless chromium among them, and the show for Windows
# (./windows.sh --build), tested under Wine. VESK_BROWSER_TESTS=0 ./test.sh
# leaves the browser out, VESK_WINDOWS_TESTS=0 leaves Windows out: quicker
# runs while working on the native program.
set -eu
cd "$(dirname "$0")"
tools/deps.sh test
browser=OFF
if [ "${VESK_BROWSER_TESTS:-1}" != 0 ]; then
  tools/deps.sh browser
  ./web.sh --build
  browser=ON
fi
windows=OFF
if [ "${VESK_WINDOWS_TESTS:-1}" != 0 ]; then
  ./windows.sh --build
  windows=ON
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DVESK_TESTS=ON -DVESK_BENCHMARKS=ON -DVESK_TOOLS=ON -DVESK_BROWSER_TESTS=$browser \
  -DVESK_WINDOWS_TESTS=$windows >/dev/null
cmake --build build -j"$(nproc)"
cd build
SDL_AUDIODRIVER=dummy ctest --output-on-failure -j"$(nproc)" "$@"
