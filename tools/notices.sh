#!/usr/bin/env bash
# Writes THIRD_PARTY.md: the notices of the libraries the program and the page
# are built from, as Debian's packages of the versions in use carry them
# (/usr/share/doc/PACKAGE/copyright, copied whole). Rerun after the libraries
# change; tests/notices.sh checks that a rerun gives the committed file.
# Usage: tools/notices.sh [OUT]   (default: THIRD_PARTY.md beside tools/)
set -eu
out=${1:-$(dirname "$0")/../THIRD_PARTY.md}

# name | Debian package whose copyright file is the notice | where it is built in | licence of the library's code
libraries=(
  "SDL2|libsdl2-2.0-0|linked by the program: its window, keys and sound|zlib; some files under other licences, as the notice lists"
  "libopenmpt|libopenmpt0|linked by the program, and compiled from Debian's source package of the same version into the page's vesk.wasm: the music|BSD-3-clause"
  "libpng|libpng16-16|linked by the program: the PNG frames of a capture|the libpng licence"
  "zlib|zlib1g|linked by the program through libpng|zlib"
  "stb|libstb-dev|stb_image.h compiled into the program and the page's vesk.wasm: reading the pictures|public domain or MIT, at your choice"
)

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

{
  cat <<'EOF'
# Third-party notices

Vesk's own files (the code, the pictures, the music and the tools that make them) are under the
MIT licence in [LICENSE](LICENSE). The program and the browser page are built with the libraries
below, whose licences ask for their notices to travel with the binaries. Each notice is the
copyright file of Debian's package of the version Vesk is built with, as it is; it also covers
files of the library's source that are not built into it (its tests, build scripts, packaging).

| library | Debian package | version | in Vesk | licence |
|---|---|---|---|---|
EOF
  for entry in "${libraries[@]}"; do
    IFS='|' read -r name package where licence <<<"$entry"
    version=$(version_of "$package")
    [ -n "$version" ] || { echo "notices.sh: $package is not installed" >&2; exit 1; }
    echo "| $name | \`$package\` | $version | $where | $licence |"
  done
  for entry in "${libraries[@]}"; do
    IFS='|' read -r name package where licence <<<"$entry"
    printf '\n## %s\n\nFrom `/usr/share/doc/%s/copyright`, version %s.\n\n```text\n' \
      "$name" "$package" "$(version_of "$package")"
    cat "/usr/share/doc/$package/copyright"
    printf '```\n'
  done
} >"$out.tmp"
mv "$out.tmp" "$out"
