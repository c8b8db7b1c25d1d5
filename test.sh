#!/usr/bin/env bash
# Builds Vesk with its tests and benchmarks (installing what they need) and
# runs every test, the browser build's among them.
set -eu
cd "$(dirname "$0")"
tools/deps.sh test
./web.sh --build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release \
  -DVESK_TESTS=ON -DVESK_BENCHMARKS=ON -DVESK_TOOLS=ON -DVESK_BROWSER_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
SDL_AUDIODRIVER=dummy ctest --output-on-failure -j"$(nproc)" "$@"
