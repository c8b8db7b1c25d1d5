#!/usr/bin/env bash
# Builds the show for web browsers into build-web/site/ (installing what it
# needs) and serves it on this machine. build-web/site/ is a static folder:
# put its files on any web host to publish the show.
#   ./web.sh              build, then serve on http://127.0.0.1:8000/
#   ./web.sh --port N     serve on port N instead
#   ./web.sh --build      build only
#   ./web.sh --url URL    the address the page will be published at, which
#                         link previews name its picture by (kept for later builds)
set -eu
cd "$(dirname "$0")"

port=8000
serve=1
url=
while [ $# -gt 0 ]; do
  case $1 in
    --build) serve=0 ;;
    --port)
      [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -le 65535 ] ||
        { echo "web.sh: --port needs a port number" >&2; exit 2; }
      port=$2
      shift ;;
    --url)
      address='^https?://[^[:space:]"<>;@]+$'
      [ $# -ge 2 ] && [[ $2 =~ $address ]] ||
        { echo "web.sh: --url needs an http:// or https:// address" >&2; exit 2; }
      url=$2
      shift ;;
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option '$1' (try --help)" >&2; exit 2 ;;
  esac
  shift
done

tools/deps.sh web
# Debian's emscripten finds its JavaScript tools (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# libopenmpt's source, of the version the native build uses, from Debian's
# own source packages: the music must sound the same in both.
source_root=build-web/libopenmpt-source
[ -f "$source_root/version" ] || tools/debian-source.sh libopenmpt-dev "$source_root"
source_dir=$(find "$source_root" -mindepth 1 -maxdepth 1 -type d -name 'libopenmpt-*' | head -n 1)
[ -n "$source_dir" ] || { echo "web.sh: no unpacked libopenmpt in $source_root" >&2; exit 1; }
source_dir=$(cd "$source_dir" && pwd)

# libopenmpt in WebAssembly: minutes the first time, then kept in
# build-web/libopenmpt/ and only checked.
if [ ! -f build-web/libopenmpt/CMakeCache.txt ]; then
  emcmake cmake -S web/libopenmpt -B build-web/libopenmpt -DCMAKE_BUILD_TYPE=Release \
    -DLIBOPENMPT_SOURCE="$source_dir" >/dev/null
fi
cmake --build build-web/libopenmpt -j"$(nproc)"

# The show, its page and the logo.
if [ ! -f build-web/CMakeCache.txt ]; then
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
    -DVESK_LIBOPENMPT_SOURCE="$source_dir" -DVESK_LIBOPENMPT_WASM="$PWD/build-web/libopenmpt" >/dev/null
fi
[ -z "$url" ] || cmake -DVESK_PAGE_URL="$url" build-web >/dev/null
cmake --build build-web -j"$(nproc)"
echo "The page is in build-web/site/ ($(du -k build-web/site/vesk.wasm | cut -f1) KB of WebAssembly)" >&2

[ "$serve" -eq 1 ] || exit 0
exec node web/serve.mjs build-web/site "$port"
