#!/usr/bin/env bash
# Installs the Debian packages that building (and testing) Vesk needs, only
# those that are missing, with apt-get as root or through sudo.
# Usage: tools/deps.sh build|web|browser|test|windows
set -eu

# Playing needs only these.
build_packages=(g++ cmake make pkg-config libsdl2-dev libopenmpt-dev libpng-dev libstb-dev)
# The tests, the benchmarks and the generators they rerun; a virtual X server
# with the core fonts that SDL's message box draws with, and a window manager
# for the window's behaviour as a player; the checkers of the installed
# desktop files and manual page, and dpkg-shlibdeps and lintian for the package.
test_packages=(libfreetype-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
               xvfb xauth xfonts-base xdotool x11-apps netpbm x11-utils ffmpeg openmpt123
               openbox wmctrl desktop-file-utils appstream man-db groff-base dpkg-dev lintian)

# The browser build (./web.sh): emscripten, and dpkg-dev to unpack libopenmpt's
# source package.
web_packages=(emscripten dpkg-dev cmake make libstb-dev)
# The Windows build (./windows.sh): the MinGW-w64 cross compiler (posix
# threads), its zlib, dpkg-dev to unpack the libraries' source packages; Wine
# and a virtual X server to test the program.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
                  dpkg-dev wine64 xvfb xauth x11-apps xdotool netpbm)
# The browser tests: Debian's chromium, driven from node.
browser_packages=(chromium)

wanted=("${build_packages[@]}")
case ${1:-build} in
  web) wanted=("${web_packages[@]}") ;;
  test) wanted+=("${test_packages[@]}") ;;
  windows) wanted+=("${windows_packages[@]}") ;;
  browser) wanted+=("${test_packages[@]}" "${web_packages[@]}" "${browser_packages[@]}") ;;
esac
# npm may come with a node that is not Debian's own; only without one is the
# Debian package wanted.
if [ "${1:-build}" = browser ] && ! command -v npm >/dev/null; then wanted+=(npm); fi
# The tests also serve a folder as web.sh does, with node.
case ${1:-build} in test|browser) command -v node >/dev/null || wanted+=(nodejs) ;; esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "These Debian packages are missing and there is no sudo: ${missing[*]}" >&2
  exit 1
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
