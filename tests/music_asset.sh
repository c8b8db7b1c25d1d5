#!/usr/bin/env bash
# The committed module is exactly what the generator writes, and libopenmpt's
# own player reads it cleanly: the whole file, no complaints, long enough.
set -u
: "${VESK_SOURCE_DIR:?}" "${VESK_BINARY_DIR:?}"
. "$(dirname "$0")/lib.sh"
scratch

module="$VESK_SOURCE_DIR/assets/music.xm"
"$VESK_BINARY_DIR/vesk-make-music" "$work/music.xm" || fail "the generator failed"
cmp -s "$module" "$work/music.xm" ||
  fail "assets/music.xm is not what tools/music writes; regenerate it with build/vesk-make-music assets/music.xm"

size=$(stat -c %s "$module")
[ "$size" -lt 204800 ] || fail "the module is $size bytes, not under 200 KB"

if command -v openmpt123 >/dev/null; then
  openmpt123 --info "$module" >"$work/info" 2>"$work/err" || fail "openmpt123 --info failed: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "openmpt123 complained: $(cat "$work/err")"
  field() { sed -n "s/^$1\\.*: //p" "$work/info"; }
  [ "$(field Type | cut -d' ' -f1)" = xm ] || fail "openmpt123 does not see an XM module"
  instruments=$(field Instruments)
  [ -n "$instruments" ] && [ "$(field Samples)" = "$instruments" ] ||
    fail "openmpt123 read $(field Samples) samples for $instruments instruments"
  duration=$(field Duration)  # mm:ss.sss
  seconds=$(echo "$duration" | awk -F: '{ print int($1 * 60 + $2) }')
  [ "${seconds:-0}" -ge 100 ] || fail "the song loops after $duration, before 100 s"
else
  fail "openmpt123 is missing (Debian package openmpt123)"
fi

finish "the module is the generator's and reads cleanly"
