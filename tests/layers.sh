#!/usr/bin/env bash
# Every include points down: a folder includes only from itself and from the
# folders below it, and the show's own layers never include a platform's
# library. A new folder must be given its place here before it can include.
set -u
. "$(dirname "$0")/lib.sh"
root=${VESK_SOURCE_DIR:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 1

# folder: the folders it may include from
declare -A may=(
  [base]="base"
  [scenes]="base scenes"
  [timeline]="base scenes timeline"
  [openmpt]="base openmpt"
  [window]="base openmpt window"
  [capture]="base openmpt capture"
  [web]="base openmpt web"
  [win32]="base openmpt capture win32"
  [app]="base scenes timeline openmpt window capture web win32 app"
)
# The show's own code talks to the machine only through the seams in base/.
platform_headers='^#include <(SDL|libopenmpt/|emscripten|png\.h)'

for folder in */; do
  folder=${folder%/}
  case $folder in build*|tests|bench|tools|assets|docs) continue ;; esac
  files=$(find "$folder" -name '*.cpp' -o -name '*.h' | sort)
  [ -n "$files" ] || continue
  if [ -z "${may[$folder]+x}" ]; then
    fail "$folder/ has code but no place in the layers"
    continue
  fi
  for file in $files; do
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%/*}
      case " ${may[$folder]} " in
        *" $target "*) ;;
        *) fail "$file includes upwards or sideways: $line" ;;
      esac
    done < <(grep -E '^#include "[^"]*/' "$file")
    case $folder in
      base|scenes|timeline)
        grep -En "$platform_headers" "$file" && fail "$file includes a platform library" ;;
    esac
  done
done
finish "every include points down"
