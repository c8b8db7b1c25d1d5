#!/usr/bin/env bash
# The committed pictures are exactly what the asset generator paints: a rerun
# into a scratch folder gives the same bytes, file for file.
set -u
generator=${VESK_BINARY_DIR}/asset-generator
. "$(dirname "$0")/lib.sh"
scratch
"$generator" "$work" || { echo "FAIL: the generator did not run"; exit 1; }
for name in title relief-colour relief-normals clouds ball-map ball-glyphs ball-pattern tiles font logo; do
  cmp -s "$work/$name.bmp" "${VESK_SOURCE_DIR}/assets/$name.bmp" ||
    fail "assets/$name.bmp differs from the generator's output"
done
finish "the pictures are the generator's, byte for byte"
