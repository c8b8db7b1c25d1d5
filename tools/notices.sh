#!/usr/bin/env bash
# Writes the notices of the libraries the program and the page are built from,
# as Debian's packages of the versions in use carry them
# (/usr/share/doc/PACKAGE/copyright):
#   THIRD_PARTY.md   each package's copyright file whole, beside our LICENSE
#   data/copyright   the Debian package's copyright file (machine-readable
#                    format): ours, then each library's licence text
# Rerun after the libraries change; tests/notices.sh checks that a rerun gives
# the committed files.
# Usage: tools/notices.sh [DIR]   (default: the source tree; DIR/THIRD_PARTY.md
#                                  and DIR/data/copyright otherwise)
set -eu
source_root=$(dirname "$0")/..
root=${1:-$source_root}
out=$root/THIRD_PARTY.md
copyright=$root/data/copyright
mkdir -p "$root/data"

# name | Debian package whose copyright file is the notice | where it is built in | licence of the library's code
libraries=(
  "SDL2|libsdl2-2.0-0|linked by the program: its window, keys and sound|zlib; some files under other licences, as the notice lists"
  "libopenmpt|libopenmpt0|linked by the program, and compiled from Debian's source package of the same version into the page's vesk.wasm: the music|BSD-3-clause"
  "libpng|libpng16-16|linked by the program: the PNG frames of a capture|the libpng licence"
  "zlib|zlib1g|linked by the program through libpng|zlib"
  "stb|libstb-dev|stb_image.h compiled into the program and the page's vesk.wasm: reading the pictures|public domain or MIT, at your choice"
)

# VESK_NOTICES_VERSIONS=FILE takes the versions from an earlier THIRD_PARTY.md's
# table instead, so that a test can tell a new text from a new version number.
version_of() {
  if [ -n "${VESK_NOTICES_VERSIONS:-}" ]; then
    awk -F ' [|] ' -v p="\`$1\`" '$2 == p { print $3; exit }' "$VESK_NOTICES_VERSIONS"
  else
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null
  fi
}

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

# The text of the stand-alone paragraph "License: NAME" (one that opens a
# paragraph) of a package's copyright file: that licence, as the package states it.
licence_text() {
  awk -v name="License: $2" '
    found && (/^[^ ]/ || /^$/) { exit }
    found { print }
    !found && $0 == name && previous == "" { found = 1 }
    { previous = $0 }
  ' "/usr/share/doc/$1/copyright"
}
# LICENSE as a paragraph's text: each line indented, empty lines as " .".
own_licence() {
  sed -n '/^Permission/,$p' "$source_root/LICENSE" | sed 's/^$/./; s/^/ /'
}
paragraph() {
  local text
  text=$(licence_text "$2" "$3")
  [ -n "$text" ] || { echo "notices.sh: no License: $3 text in $2's copyright file" >&2; exit 1; }
  printf '\nLicense: %s\n%s\nComment: %s\n' "$1" "$text" "$(echo "$4" | fold -s -w 76 | sed '2,$s/^/ /; s/ *$//')"
}

{
  cat <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Vesk
Comment: The program is linked against SDL2 ($(version_of libsdl2-2.0-0)),
 libopenmpt ($(version_of libopenmpt0)), libpng ($(version_of libpng16-16)) and
 zlib ($(version_of zlib1g)), and compiles in stb_image.h of stb
 ($(version_of libstb-dev)), as Debian packages them. Their licences follow
 our own; the whole copyright files of those packages are in
 /usr/share/doc/vesk/THIRD_PARTY.md.

Files: *
Copyright: 2026 The Vesk developers
License: Expat
Comment: The whole project: its code, pictures, music and the tools that make
 them.

License: Expat
$(own_licence)
EOF
  paragraph Zlib zlib1g Zlib \
    "zlib: Copyright 1995-2013 Jean-loup Gailly and Mark Adler. SDL2, under the same terms: Copyright 1997-2023 Sam Lantinga, 2012 Raspberry Pi Foundation, 2012-2018 RISC OS Open Ltd, 2018-2019 EXL, 2020-2022 Valve Corporation."
  paragraph BSD-3-clause libopenmpt0 BSD-3-clause \
    "libopenmpt: Copyright 1997-2003 Olivier Lapicque, 2004-2023 OpenMPT contributors."
  paragraph libpng libpng16-16 libpng \
    "libpng: Copyright 1995-2022 The PNG Reference Library Authors, 1998-2018 Glenn Randers-Pehrson, 2018-2022 Cosmin Truta."
  paragraph public-domain libstb-dev public-domain \
    "stb: Copyright 2014-2022 Sean Barrett; public domain or Expat (above), at the user's choice."
} >"$copyright.tmp"
mv "$copyright.tmp" "$copyright"
