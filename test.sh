#!/usr/bin/env bash
# Builds Vesk with its tests and benchmarks (installing what they need) and
# runs every test. VESK_BROWSER_TESTS=1 ./test.sh also builds the show for the
# browser (./web.sh) and runs the browser tests against it.
set -eu
cd "$(dirname "$0")"
tools/deps.sh test
browser=OFF
if [ "${VESK_BROWSER_TESTS:-0}" = 1 ]; then
  tools/deps.sh browser
  ./web.sh --build
  browser=ON
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DVESK_TESTS=ON -DVESK_BENCHMARKS=ON -DVESK_TOOLS=ON -DVESK_BROWSER_TESTS=$browser >/dev/null
cmake --build build -j"$(nproc)"
cd build
SDL_AUDIODRIVER=dummy ctest --output-on-failure -j"$(nproc)" "$@"
