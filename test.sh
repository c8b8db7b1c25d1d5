#!/usr/bin/env bash
# Builds Vesk with its tests and benchmarks (installing what they need), builds
# the show for the browser (./web.sh --build), and runs every test, the browser
# ones in headless chromium among them. VESK_BROWSER_TESTS=0 ./test.sh leaves
# the browser out: a quicker run while working on the native program.
set -eu
cd "$(dirname "$0")"
tools/deps.sh test
browser=OFF
if [ "${VESK_BROWSER_TESTS:-1}" != 0 ]; then
  tools/deps.sh browser
  ./web.sh --build
  browser=ON
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DVESK_TESTS=ON -DVESK_BENCHMARKS=ON -DVESK_TOOLS=ON -DVESK_BROWSER_TESTS=$browser >/dev/null
cmake --build build -j"$(nproc)"
cd build
SDL_AUDIODRIVER=dummy ctest --output-on-failure -j"$(nproc)" "$@"
