#!/usr/bin/env bash
# The real window under a virtual X server: full screen it covers the whole
# desktop, in a window it is 640 x 480 at --scale 1, and either way Escape
# ends the show with status 0.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run xdotool

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -u
vesk=$1 lib=$2 want=$3
shift 3
. "$lib"
"$vesk" "$@" & pid=$!
window=$(wait_window "$pid" '^Vesk$')
[ -n "$window" ] || { echo "no window appeared"; kill "$pid" 2>/dev/null; exit 1; }
# SDL may replace its first window while going full screen: the newest comes
# to the size.
size=""
for _ in $(seq 50); do
  window=$(show_window '^Vesk$')
  size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p')
  [ "$size" = "$want" ] && break
  sleep 0.1
done
[ "$size" = "$want" ] || { echo "window is $size, not $want"; kill "$pid"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Escape
ends_within "$pid" 100 || { echo "still running after Escape"; kill "$pid"; exit 1; }
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status after Escape"; exit 1; }
echo "vesk $* opened at $want and Escape ended it with status 0"
INNER
lib=$(dirname "$0")/lib.sh
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$vesk" "$lib" 640x480 --window --scale 1 &&
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$vesk" "$lib" 1280x960 --window &&
xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$vesk" "$lib" 1024x768
