#!/usr/bin/env bash
# cpack makes a Debian package of the installed files under /usr, with the
# libraries the program links against as dependencies (found by
# dpkg-shlibdeps) and ffmpeg suggested for video captures. Installing it is
# checked by hand (apt-get install ./vesk_*.deb).
set -u
: "${VESK_BINARY_DIR:?}"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$VESK_BINARY_DIR" && cpack -G DEB -B "$work") >"$work/log" 2>&1 ||
  { echo "FAIL: cpack -G DEB failed: $(tail -n 20 "$work/log")"; exit 1; }
packages=("$work"/vesk_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: no single vesk_*.deb: $(ls "$work")"; exit 1; }
deb=${packages[0]}
arch=$(dpkg --print-architecture)
case $(basename "$deb") in
  vesk_*_"$arch".deb) ;;
  *) fail "the package is called $(basename "$deb"), not vesk_VERSION_$arch.deb" ;;
esac

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vesk ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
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
  echo ./usr/share/man/man6/vesk.6
  echo "./usr/share/metainfo/$id.metainfo.xml"
} | sort >"$work/expected"
diff "$work/expected" "$work/contents" >"$work/diff" ||
  fail "the package's files differ from the expected ones:$(sed 's/^/ /' "$work/diff" | tr '\n' ' ')"
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/vesk$' "$work/listing" ||
  fail "./usr/bin/vesk is not an executable owned by root"
dpkg-deb -x "$deb" "$work/root"
if command -v readelf >/dev/null; then
  readelf -S "$work/root/usr/bin/vesk" | grep -q '\.debug_info' && fail "the packaged program is not stripped"
fi

[ "$failures" -eq 0 ] && echo "$(basename "$deb"): Depends: $depends; Suggests: $(field Suggests)"
exit $(( failures > 0 ))
