#!/usr/bin/env bash
# The real window under a virtual X server carries the program's icon: the
# window manager gets exactly the 128 x 128 picture of assets/icons, alpha and
# all, as _NET_WM_ICON.
set -u
vesk=$1
: "${VESK_SOURCE_DIR:?}"
. "$(dirname "$0")/lib.sh"
needs xvfb-run xdotool xprop pngtopam
scratch

# The icon as the window manager reads it: width, height, then one
# 0xAARRGGBB number per pixel, top row first.
icon=$VESK_SOURCE_DIR/assets/icons/vesk-128.png
{
  echo 128
  echo 128
  pngtopam -alphapam "$icon" | tail -c $((128 * 128 * 4)) | od -An -v -tu1 -w4 |
    awk '{ printf "%.0f\n", $4 * 16777216 + $1 * 65536 + $2 * 256 + $3 }'
} >"$work/expected"

cat >"$work/inner" <<'INNER'
set -u
vesk=$1 out=$2 lib=$3
. "$lib"
"$vesk" --window --scale 1 --silent & pid=$!
window=$(wait_window "$pid" '^Vesk$')
[ -n "$window" ] || { echo "FAIL: no window appeared"; kill "$pid" 2>/dev/null; exit 1; }
# The icon as soon as the window has one (SDL may replace its first window).
for _ in $(seq 50); do
  window=$(show_window '^Vesk$')
  xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$out" 2>/dev/null &&
    grep -q '^_NET_WM_ICON = ' "$out" && break
  sleep 0.1
done
# SIGTERM asks the show to stop; it ends the way a terminated program reports.
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 143 ] || { echo "FAIL: status $status after SIGTERM, not 143"; exit 1; }
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inner" "$vesk" "$work/property" "$(dirname "$0")/lib.sh" ||
  { echo "FAIL: the window did not run to its end"; exit 1; }
sed -n 's/^_NET_WM_ICON = //p' "$work/property" | tr -d ' ' | tr ',' '\n' >"$work/actual"
if ! cmp -s "$work/expected" "$work/actual"; then
  echo "FAIL: the window's icon is not assets/icons/vesk-128.png; it begins: $(head -c 200 "$work/property")"
  exit 1
fi
echo "the window carries the 128 x 128 icon, pixel for pixel"
