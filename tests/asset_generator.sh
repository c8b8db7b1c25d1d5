#!/usr/bin/env bash
# The committed pictures are exactly what the asset generator paints: a rerun
# into a scratch folder gives the same bytes, file for file.
set -u
generator=${VESK_BINARY_DIR}/asset-generator
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$generator" "$work" || { echo "FAIL: the generator did not run"; exit 1; }
failures=0
for name in title relief-colour relief-normals clouds ball-map ball-glyphs ball-pattern tiles font logo; do
  if ! cmp -s "$work/$name.bmp" "${VESK_SOURCE_DIR}/assets/$name.bmp"; then
    echo "FAIL: assets/$name.bmp differs from the generator's output"
    failures=$((failures + 1))
  fi
done
exit $(( failures > 0 ))
