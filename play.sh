#!/usr/bin/env bash
# Builds Vesk (installing what it needs) and plays the show. Options go to the
# program: ./play.sh --window, ./play.sh --capture out --seconds 30, ...
set -eu
cd "$(dirname "$0")"
tools/deps.sh build
# A first build makes only the program: no tests, benchmarks or generators.
features=()
[ -f build/CMakeCache.txt ] ||
  features=(-DVESK_TESTS=OFF -DVESK_BENCHMARKS=OFF -DVESK_TOOLS=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${features[@]}" >/dev/null
cmake --build build -j"$(nproc)" --target vesk
exec build/vesk "$@"
