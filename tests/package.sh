#!/usr/bin/env bash
# cpack makes a Debian package of the installed files under /usr, with the
# libraries the program links against as dependencies (found by
# dpkg-shlibdeps) and ffmpeg suggested for video captures, the copyright file
# and changelog Debian asks for, and nothing lintian warns about. Installing
# it is checked by hand (apt-get install ./vesk_*.deb).
set -u
: "${VESK_SOURCE_DIR:?}" "${VESK_BINARY_DIR:?}"
. "$(dirname "$0")/lib.sh"
needs cpack dpkg-deb dpkg-shlibdeps gzip
scratch

(cd "$VESK_BINARY_DIR" && cpack -G DEB -B "$work") >"$work/log" 2>&1 ||
  { echo "FAIL: cpack -G DEB failed: $(tail -n 20 "$work/log")"; exit 1; }
packages=("$work"/vesk_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: no single vesk_*.deb: $(ls "$work")"; exit 1; }
deb=${packages[0]}
arch=$(dpkg --print-architecture)
case $(basename "$deb") in
  vesk_*-[0-9]*_"$arch".deb) ;;
  *) fail "the package is called $(basename "$deb"), not vesk_VERSION-REVISION_$arch.deb" ;;
esac

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesk ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Description)" ] || fail "no Description"
[[ $(field Maintainer) =~ ^[^\<\>]*[^\ ]\ \<[^@\ \<\>]+@[^@\ \<\>]+\.[a-z]+\>$ ]] ||
  fail "Maintainer is not a name and an address: $(field Maintainer)"
[ "$(field Section)" != games ] || fail "the show is in section games, which is for games"
depends=$(field Depends)
for library in libc6 libsdl2-2.0-0 libopenmpt0 libpng16-16 libstdc++6; do
  echo "$depends" | grep -Eq "(^|, )${library//+/\\+}( \\(>= [^)]*\\))?(,|$)" ||
    fail "Depends does not name $library: $depends"
done
echo "$depends" | grep -q -- "-dev" && fail "Depends names a development package: $depends"
echo "$(field Recommends), $(field Suggests)" | grep -Eq "(^|, )ffmpeg(,|$)" ||
  fail "ffmpeg is neither recommended nor suggested"

# The same files as cmake --install, under /usr, the program stripped.
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ { print $6 }' "$work/listing" | sort >"$work/contents"
id=io.github.vesk.Vesk
{
  echo ./usr/bin/vesk
  echo "./usr/share/applications/$id.desktop"
  for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x$size/apps/vesk.png"; done
  echo ./usr/share/man/man6/vesk.6.gz
  echo "./usr/share/metainfo/$id.metainfo.xml"
  echo ./usr/share/doc/vesk/copyright
  echo ./usr/share/doc/vesk/changelog.Debian.gz
  echo ./usr/share/doc/vesk/THIRD_PARTY.md
  echo ./usr/share/lintian/overrides/vesk
} | sort >"$work/expected"
diff "$work/expected" "$work/contents" >"$work/diff" ||
  fail "the package's files differ from the expected ones:$(sed 's/^/ /' "$work/diff" | tr '\n' ' ')"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/vesk$' "$work/listing" ||
  fail "./usr/bin/vesk is not an executable owned by root"
dpkg-deb -x "$deb" "$work/root"
if command -v readelf >/dev/null; then
  readelf -S "$work/root/usr/bin/vesk" | grep -q '\.debug_info' && fail "the packaged program is not stripped"
fi

# The copyright file is the source tree's, the notices and the manual page
# those of a plain install, and the changelog's newest entry is this version.
doc=$work/root/usr/share/doc/vesk
cmp -s "$doc/copyright" "$VESK_SOURCE_DIR/data/copyright" || fail "the package's copyright file is not data/copyright"
cmp -s "$doc/THIRD_PARTY.md" "$VESK_SOURCE_DIR/THIRD_PARTY.md" || fail "the package's THIRD_PARTY.md is not the source tree's"
cmp -s <(gzip -dc "$work/root/usr/share/man/man6/vesk.6.gz") "$VESK_BINARY_DIR/generated/vesk.6" ||
  fail "the package's manual page is not the build's vesk.6"
entry=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[ "$entry" = "vesk ($(field Version)) unstable; urgency=medium" ] ||
  fail "the changelog's newest entry is '$entry', not version $(field Version)"

# lintian, where it is installed: no error and no warning; its notes are shown.
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info "$deb" >"$work/lintian" 2>&1
  grep -E '^[EW]: ' "$work/lintian" >"$work/complaints" && fail "lintian: $(cat "$work/complaints")"
  grep -E '^[IPX]: ' "$work/lintian" | sed 's/^/lintian note: /'
else
  echo "lintian is not installed: the package is not checked with it"
fi

finish "$(basename "$deb"): Depends: $depends; Suggests: $(field Suggests)"
