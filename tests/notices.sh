#!/usr/bin/env bash
# The notices that travel with the program are those of the libraries it is
# built with: tools/notices.sh, rerun from this machine's Debian packages,
# gives THIRD_PARTY.md and the package's copyright file as committed.
set -u
: "${VESK_SOURCE_DIR:?}"
. "$(dirname "$0")/lib.sh"
scratch

same() {  # whether tools/notices.sh, run with the environment given, writes the committed files
  rm -rf "$work/out"
  env "$@" bash "$VESK_SOURCE_DIR/tools/notices.sh" "$work/out" 2>"$work/err" ||
    { echo "FAIL: tools/notices.sh failed: $(cat "$work/err")"; exit 1; }
  for file in THIRD_PARTY.md data/copyright; do
    diff -u "$VESK_SOURCE_DIR/$file" "$work/out/$file" >"$work/diff" || return 1
  done
}
if ! same; then
  # A library updated by Debian without a change to its licence text is no
  # fault, only worth a note; a changed text is.
  if same VESK_NOTICES_VERSIONS="$VESK_SOURCE_DIR/THIRD_PARTY.md"; then
    echo "note: the libraries installed here are other versions than THIRD_PARTY.md names, with the same notices"
  else
    fail "the notices differ from what tools/notices.sh writes from the libraries installed here (rerun it):
$(head -n 20 "$work/diff")"
  fi
fi

# Every library named in the table has its notice, and every notice is whole.
third=$VESK_SOURCE_DIR/THIRD_PARTY.md
for library in SDL2 libopenmpt libpng zlib stb; do
  grep -q "^| $library | " "$third" || fail "THIRD_PARTY.md's table has no $library"
  grep -qx "## $library" "$third" || fail "THIRD_PARTY.md has no notice for $library"
done
[ $(( $(grep -c '^```' "$third") % 2 )) -eq 0 ] || fail "THIRD_PARTY.md has an unclosed block"

# The copyright file's paragraphs: each licence named is given in full once.
copyright=$VESK_SOURCE_DIR/data/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "data/copyright does not open with the machine-readable format's line"
used=$(sed -n 's/^License: \(.*\)/\1/p' "$copyright" | tr ' ' '\n' | grep -vx 'or\|and' | sort -u)
for name in $used; do
  [ "$(grep -cx "License: $name" "$copyright")" -ge 1 ] &&
    awk -v n="License: $name" '$0 == n { getline; if ($0 ~ /^ /) found = 1 } END { exit !found }' "$copyright" ||
    fail "data/copyright uses the licence $name without its text"
done
grep -q '^Copyright: .* The Vesk developers$' "$copyright" || fail "data/copyright does not name the Vesk developers"

finish "THIRD_PARTY.md and data/copyright match the libraries installed here"
