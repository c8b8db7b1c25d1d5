#!/usr/bin/env bash
# Unpacks the Debian source package of the version of BINARY installed here
# (or, when it is not, the version apt would install)
# into FOLDER (with the Debian patches applied), adding Debian's source
# packages to apt first when it knows none.
#   tools/debian-source.sh BINARY FOLDER
# The version is the installed one where the archive still has it, else the
# newest Debian revision of the same upstream version (a security update).
set -eu
binary=$1
folder=$2

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else echo "debian-source.sh: '$*' needs root, and there is no sudo" >&2; exit 1; fi
}

version=$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)
if [ -n "$version" ]; then
  source=$(dpkg-query -W -f='${source:Package}' "$binary")
else
  # Not installed here (the page's build needs only the source): the version
  # apt would install.
  version=$(apt-cache policy "$binary" | sed -n 's/^ *Candidate: //p')
  [ -n "$version" ] && [ "$version" != "(none)" ] ||
    { echo "debian-source.sh: apt knows no $binary version" >&2; exit 1; }
  source=$(apt-cache show "$binary=$version" | sed -n 's/^Source: \([^ ]*\).*/\1/p' | head -n 1)
  [ -n "$source" ] || source=$binary
fi

if ! apt-cache showsrc "$source" 2>/dev/null | grep -q '^Package:'; then
  . /etc/os-release
  codename=${VERSION_CODENAME:?}
  uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' 2>/dev/null |
        awk -v suite="$codename" '$2 == suite { print $1; exit }')
  [ -n "$uri" ] || { echo "debian-source.sh: no apt source for $codename to take the host from" >&2; exit 1; }
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "Adding Debian's source packages ($uri $codename) to apt" >&2
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n%s' "$uri" "$codename" \
    "$([ -f "$keyring" ] && echo "Signed-By: $keyring")" |
    as_root tee /etc/apt/sources.list.d/vesk-source.sources >/dev/null
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi

wanted=$version
if ! apt-cache showsrc "$source=$version" 2>/dev/null | grep -q '^Package:'; then
  upstream=${version#*:}
  upstream=${upstream%-*}
  wanted=$(apt-cache showsrc "$source" | sed -n 's/^Version: //p' |
           awk -v u="$upstream" '{ v = $0; sub(/^[0-9]+:/, "", v); if (index(v, u "-") == 1) print $0 }' |
           sort -V | tail -n 1)
  [ -n "$wanted" ] || { echo "debian-source.sh: no source of $source $upstream in apt" >&2; exit 1; }
fi
rm -rf "$folder"
mkdir -p "$folder"
(cd "$folder" && apt-get source -qq "$source=$wanted" >/dev/null 2>&1) ||
  { echo "debian-source.sh: apt-get source $source=$wanted failed" >&2; exit 1; }
echo "$wanted" >"$folder/version"
