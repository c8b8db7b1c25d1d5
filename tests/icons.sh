#!/usr/bin/env bash
# The committed icons are exactly what the icon painter writes, one square
# RGBA picture per size the install puts under share/icons/hicolor.
set -u
: "${VESK_SOURCE_DIR:?}" "${VESK_BINARY_DIR:?}"
. "$(dirname "$0")/lib.sh"
scratch

"$VESK_BINARY_DIR/vesk-icons" "$work" || { echo "FAIL: the icon painter did not run"; exit 1; }
sizes="16 24 32 48 64 128 256"
for size in $sizes; do
  name=vesk-$size.png
  cmp -s "$work/$name" "$VESK_SOURCE_DIR/assets/icons/$name" ||
    fail "assets/icons/$name is not what the painter writes; rerun build/vesk-icons assets/icons"
  # The PNG header: width, height, bit depth 8, colour type 6 (RGBA).
  header=$(od -An -tu1 -j16 -N10 "$VESK_SOURCE_DIR/assets/icons/$name" | tr -s ' ')
  want=" 0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255)) 8 6"
  [ "$header" = "$want" ] || fail "$name is not $size x $size RGBA (header:$header)"
done
made=$(cd "$work" && ls | tr '\n' ' ')
committed=$(cd "$VESK_SOURCE_DIR/assets/icons" && ls | tr '\n' ' ')
[ "$made" = "$committed" ] || fail "assets/icons holds '$committed', the painter writes '$made'"
finish "the icons match the painter at every size"
