#!/usr/bin/env bash
# Builds the show for 64-bit Windows with Debian's MinGW-w64 cross compiler
# (installing what it needs) and packs it: one vesk.exe that needs nothing
# beside it, in build-windows/vesk-VERSION-windows-x64.zip.
#   ./windows.sh           build and pack
#   ./windows.sh --build   build only (build-windows/vesk/vesk.exe)
set -eu
cd "$(dirname "$0")"

pack=1
while [ $# -gt 0 ]; do
  case $1 in
    --build) pack=0 ;;
    -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "windows.sh: unknown option '$1' (try --help)" >&2; exit 2 ;;
  esac
  shift
done

tools/deps.sh windows

root=$PWD/build-windows
sources=$root/sources
prefix=$root/deps
toolchain=$PWD/win32/mingw-w64.cmake
mingw=/usr/x86_64-w64-mingw32
jobs=$(nproc)
mkdir -p "$root"

# The libraries from Debian's own source packages of the versions the native
# build uses, so that both play and decode alike; built once (minutes), then
# kept in build-windows/ and only checked.
unpacked() {
  local binary=$1 name=$2 dir
  [ -f "$sources/$binary/version" ] || tools/debian-source.sh "$binary" "$sources/$binary"
  dir=$(find -L "$sources/$binary" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
  [ -n "$dir" ] || { echo "windows.sh: no unpacked $name in $sources/$binary" >&2; exit 1; }
  echo "$dir"
}

library() {
  local name=$1 source=$2
  shift 2
  [ -f "$root/$name.built" ] && return 0
  echo "Building $name for Windows (once)" >&2
  cmake -S "$source" -B "$root/libs/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$root/$name.log" 2>&1 ||
    { tail -n 20 "$root/$name.log" >&2; exit 1; }
  cmake --build "$root/libs/$name" -j"$jobs" >>"$root/$name.log" 2>&1 ||
    { tail -n 20 "$root/$name.log" >&2; exit 1; }
  if [ "$name" != libopenmpt ]; then
    cmake --install "$root/libs/$name" >>"$root/$name.log" 2>&1
  fi
  touch "$root/$name.built"
}

# zlib is Debian's own MinGW build (libz-mingw-w64-dev).
library libpng "$(unpacked libpng-dev libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$mingw/lib/libz.a" \
  -DZLIB_INCLUDE_DIR="$mingw/include"
library sdl2 "$(unpacked libsdl2-dev libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

# libopenmpt through the same build as the page's (web/libopenmpt), then its
# headers and a pkg-config file beside the others.
openmpt_source=$(unpacked libopenmpt-dev libopenmpt)
library libopenmpt "$PWD/web/libopenmpt" -DLIBOPENMPT_SOURCE="$openmpt_source"
if [ ! -f "$prefix/lib/pkgconfig/libopenmpt.pc" ]; then
  mkdir -p "$prefix/include/libopenmpt" "$prefix/lib/pkgconfig"
  cp "$openmpt_source"/libopenmpt/*.h "$openmpt_source"/libopenmpt/*.hpp "$prefix/include/libopenmpt/"
  cp "$root/libs/libopenmpt/libopenmpt.a" "$prefix/lib/"
  version=$(dpkg-query -W -f='${Version}' libopenmpt-dev)
  printf 'prefix=%s\nName: libopenmpt\nDescription: libopenmpt, static\nVersion: %s\nLibs: -L${prefix}/lib -lopenmpt\nCflags: -I${prefix}/include\n' \
    "$prefix" "${version%%-*}" >"$prefix/lib/pkgconfig/libopenmpt.pc"
fi

# The show.
if [ ! -f "$root/vesk/CMakeCache.txt" ]; then
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$mingw/lib/pkgconfig" \
    cmake -S . -B "$root/vesk" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVESK_TESTS=OFF -DVESK_BENCHMARKS=OFF -DVESK_TOOLS=OFF >/dev/null
fi
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$mingw/lib/pkgconfig" cmake --build "$root/vesk" -j"$jobs"
exe=$root/vesk/vesk.exe
# Nothing beside it: only Windows' own libraries are imported.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
foreign=$(grep -v -x -E 'kernel32|user32|gdi32|winmm|imm32|ole32|oleaut32|shell32|setupapi|version|advapi32|msvcrt|ws2_32|cfgmgr32|hid|dinput8|dxgi|uuid|shlwapi|api-ms-win-.*|ucrtbase|comdlg32|bcrypt|dwmapi' \
          <<<"$(sed 's/\.dll$//' <<<"$imports")" || true)
[ -z "$foreign" ] || { echo "windows.sh: vesk.exe imports libraries Windows does not have: $foreign" >&2; exit 1; }
echo "vesk.exe is in $root/vesk/ ($(du -k "$exe" | cut -f1) KB; it imports $(tr '\n' ' ' <<<"$imports"))" >&2

[ "$pack" -eq 1 ] || exit 0
version=$(sed -n 's/^project(vesk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=vesk-$version-windows-x64
stage=$root/zip
rm -rf "$stage"
mkdir -p "$stage"
cp "$exe" "$stage/"
for notice in LICENSE THIRD_PARTY.md; do
  if [ -f "$notice" ]; then cp "$notice" "$stage/"; else echo "windows.sh: no $notice to pack" >&2; fi
done
# vesk.exe also holds the MinGW-w64 runtime (its C runtime start-up and
# winpthreads) and GCC's runtime libraries: their notices too.
{
  printf '\n## The MinGW-w64 runtime and GCC runtime libraries (vesk.exe only)\n\n'
  printf 'vesk.exe is linked statically with the runtime of Debian'"'"'s MinGW-w64 cross compiler.\n'
  for package in mingw-w64-common gcc-mingw-w64-base; do
    printf '\nFrom `/usr/share/doc/%s/copyright`, version %s.\n\n```text\n' "$package" \
      "$(dpkg-query -W -f='${Version}' "$package")"
    cat "/usr/share/doc/$package/copyright"
    printf '```\n'
  done
} >>"$stage/THIRD_PARTY.md"
# Windows' own line ends for the text a person opens with Notepad.
sed "s/\$/\r/; s/@VERSION@/$version/" win32/README.txt >"$stage/README.txt"
rm -f "$root/$name.zip"
(cd "$stage" && cmake -E tar cf "$root/$name.zip" --format=zip -- *)
echo "The Windows package is $root/$name.zip" >&2
