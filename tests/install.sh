#!/usr/bin/env bash
# Installing into a prefix gives a program that runs from there and the files
# a desktop needs, each valid to its own checker: the desktop entry, the
# AppStream metadata, the icons at their sizes and the manual page, which
# describes every option the program's --help lists; and the licence and the
# notices of the libraries it is built with, which must travel with it.
set -u
vesk=$1
: "${VESK_SOURCE_DIR:?}" "${VESK_BINARY_DIR:?}"
. "$(dirname "$0")/lib.sh"
needs desktop-file-validate appstreamcli man groff
scratch

prefix=$work/prefix
cmake --install "$VESK_BINARY_DIR" --prefix "$prefix" >"$work/log" 2>&1 ||
  { echo "FAIL: cmake --install failed: $(cat "$work/log")"; exit 1; }

# Exactly what playing needs, and nothing of the tests, benchmarks or tools.
id=io.github.vesk.Vesk
sizes="16 24 32 48 64 128 256"
{
  echo bin/vesk
  echo "share/applications/$id.desktop"
  for size in $sizes; do echo "share/icons/hicolor/${size}x$size/apps/vesk.png"; done
  echo share/man/man6/vesk.6
  echo "share/metainfo/$id.metainfo.xml"
  echo share/doc/vesk/LICENSE
  echo share/doc/vesk/THIRD_PARTY.md
} | sort >"$work/expected"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed"
diff "$work/expected" "$work/installed" >"$work/diff" ||
  fail "the installed files differ from the expected ones:$(sed 's/^/ /' "$work/diff" | tr '\n' ' ')"

# The installed program runs on its own and captures what the build's does.
"$prefix/bin/vesk" --capture "$work/installed-capture" --frames 0-0 2>"$work/err" ||
  fail "the installed vesk --capture failed: $(cat "$work/err")"
"$vesk" --capture "$work/built-capture" --frames 0-0 2>/dev/null
for name in frame-00000.png music.wav; do
  [ -s "$work/installed-capture/$name" ] || fail "the installed program's capture has no $name"
  cmp -s "$work/installed-capture/$name" "$work/built-capture/$name" ||
    fail "the installed program's $name differs from the build's"
done
"$prefix/bin/vesk" --version | grep -q '^vesk [0-9]' || fail "the installed vesk --version says: $("$prefix/bin/vesk" --version)"

for file in LICENSE THIRD_PARTY.md; do
  cmp -s "$prefix/share/doc/vesk/$file" "$VESK_SOURCE_DIR/$file" || fail "the installed $file is not the source tree's"
done

# The desktop entry: valid, starting the installed program by name, with the
# icon that is installed beside it.
desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" >"$work/out" 2>&1 || fail "desktop-file-validate: $(cat "$work/out")"
[ -s "$work/out" ] && fail "desktop-file-validate warns: $(cat "$work/out")"
grep -qx 'Exec=vesk' "$desktop" || fail "the desktop entry does not run vesk"
grep -qx 'Icon=vesk' "$desktop" || fail "the desktop entry's icon is not vesk"
for size in $sizes; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/vesk.png
  header=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | tr -s ' ')
  [ "$header" = " 0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))" ] ||
    fail "the ${size}x$size icon is not $size x $size"
done

# The AppStream metadata: valid offline, and naming the desktop entry above.
metainfo=$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/out" 2>&1 || fail "appstreamcli validate: $(cat "$work/out")"
# Pedantic too, but for the id's capital letter: ids of the form
# io.github.NAME.App are the usual reverse-DNS names, and the desktop entry's
# file name must be the id, so changing it would orphan installed launchers.
appstreamcli validate --pedantic --no-net "$metainfo" 2>&1 |
  grep -E '^[EWIP]: ' | grep -v ': cid-contains-uppercase-letter ' >"$work/out" &&
  fail "appstreamcli validate --pedantic: $(cat "$work/out")"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata names no MIT project licence"
grep -q '<content_rating type="oars-1\.[01]"' "$metainfo" || fail "the metadata has no OARS content rating"
# The newest release is this version, on the date the Debian changelog gives it.
release=$(grep -o -m 1 '<release version="[^"]*" date="[^"]*"' "$metainfo")
version=$("$prefix/bin/vesk" --version | sed -n 's/^vesk \([^ ]*\).*/\1/p')
[[ $release == "<release version=\"$version\" "* ]] || fail "the newest release in the metadata is not $version: $release"
changelog_date=$(sed -n 's/^ -- .*>  //p' "$VESK_SOURCE_DIR/data/changelog" | head -n 1)
[ -n "$changelog_date" ] && [[ $release == *"date=\"$(date -u -d "$changelog_date" +%F)\""* ]] ||
  fail "the newest release's date differs from data/changelog's ($changelog_date): $release"
head -n 1 "$VESK_SOURCE_DIR/data/changelog" | grep -q "^vesk ($version-[0-9]*) " ||
  fail "data/changelog's newest entry is not version $version: $(head -n 1 "$VESK_SOURCE_DIR/data/changelog")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
grep -q "<binary>vesk</binary>" "$metainfo" || fail "the metadata does not provide the binary vesk"

# The manual page: formatted without a warning by man and by groff, named
# for the whatis database, and covering every option the program knows.
page=$prefix/share/man/man6/vesk.6
MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/warnings" || fail "man -l failed"
[ -s "$work/warnings" ] && fail "man warns: $(head -c 400 "$work/warnings")"
groff -man -ww -z "$page" 2>"$work/warnings"
[ -s "$work/warnings" ] && fail "groff warns: $(head -c 400 "$work/warnings")"
grep -q '^VESK(6)' "$work/page" || fail "the page is not vesk(6)"
grep -q '^ *vesk - ' "$work/page" || fail "the page has no NAME line for whatis"
for section in SYNOPSIS OPTIONS KEYS "EXIT STATUS"; do
  grep -q "^$section" "$work/page" || fail "the page has no $section section"
done
for option in $("$vesk" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "^ *$option\\b" "$work/page" || fail "the page does not describe $option"
done
for status in 0 1 2 255; do
  sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$work/page" | grep -q "^ *$status  " ||
    fail "the page does not describe exit status $status"
done

finish "installed into a prefix: the program runs, and its desktop files, icons and manual page are valid"
