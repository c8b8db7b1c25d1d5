#!/usr/bin/env bash
# The browser build against the native one, in headless chromium: frames 850,
# 2400, 3300, 4100 and 5700 of ?frame=N, of seeks in the live page (which has
# played from its start on the page's own clock) and of ?t=40 must be the bytes of
# `vesk --capture DIR --frames N-N --silent`, every frame of the show up to the finale must hash alike in
# both (vesk-pass-record and the page's ?passes), and a live run with music
# must play, take Tab in the finale and end on Escape; the player around the
# show answers its keys, pointer and touch. Needs the page built by
# ./web.sh --build.
# Usage: browser.sh path/to/vesk path/to/vesk-pass-record
#        (with VESK_SOURCE_DIR, VESK_BINARY_DIR and VESK_WEB_SITE set)
set -u
vesk=$1
pass_record=$2
shift 2
: "${VESK_SOURCE_DIR:?}" "${VESK_BINARY_DIR:?}" "${VESK_WEB_SITE:?}"
for tool in node npm chromium pngtopnm; do
  command -v "$tool" >/dev/null || { echo "FAIL: needs $tool (tools/deps.sh test)"; exit 1; }
done
[ -f "$VESK_WEB_SITE/vesk.wasm" ] && [ -f "$VESK_WEB_SITE/index.html" ] ||
  { echo "FAIL: no page in $VESK_WEB_SITE: build it with ./web.sh --build"; exit 1; }

# puppeteer-core, exactly as locked, installed beside the build.
modules=$VESK_BINARY_DIR/browser-tests
lock=$VESK_SOURCE_DIR/tests/browser/package-lock.json
if ! cmp -s "$lock" "$modules/package-lock.json" || [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  mkdir -p "$modules"
  cp "$VESK_SOURCE_DIR/tests/browser/package.json" "$lock" "$modules/"
  (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) ||
    { echo "FAIL: npm ci could not install puppeteer-core"; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
references=()
for frame in 850 2400 3300 4100 5700; do
  "$vesk" --capture "$work/$frame" --frames "$frame-$frame" --silent 2>"$work/err" ||
    { echo "FAIL: the native capture of frame $frame failed: $(cat "$work/err")"; exit 1; }
  png=$(printf '%s/%s/frame-%05d.png' "$work" "$frame" "$frame")
  pngtopnm "$png" >"$work/$frame.ppm" || { echo "FAIL: cannot read $png"; exit 1; }
  references+=(--reference "$frame=$work/$frame.ppm")
done

"$pass_record" >"$work/record" || { echo "FAIL: vesk-pass-record failed"; exit 1; }

shots=${VESK_BROWSER_SHOTS:-$work}
mkdir -p "$shots"
VESK_BROWSER_MODULES=$modules node "$VESK_SOURCE_DIR/tests/browser/browser.mjs" \
  --site "$VESK_WEB_SITE" --shots "$shots" --record "$work/record" "${references[@]}" "$@"
