#!/usr/bin/env bash
# The real window under a virtual X server: full screen it covers the whole
# desktop, in a window it is 640 x 480 at --scale 1, and either way Escape
# ends the show with status 0.
set -u
vesk=$1
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
  echo "needs xvfb-run and xdotool"; exit 1; }

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -u
vesk=$1
want=$2
shift 2
"$vesk" "$@" & pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Vesk$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared"; kill "$pid" 2>/dev/null; exit 1; }
# SDL may replace its first window while going full screen: take the newest.
sleep 0.5
window=$(xdotool search --name '^Vesk$' 2>/dev/null | tail -n 1)
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$size" = "$want" ] || { echo "window is $size, not $want"; kill "$pid"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "still running after Escape"; kill "$pid"; exit 1; fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status after Escape"; exit 1; }
echo "vesk $* opened at $want and Escape ended it with status 0"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$vesk" 640x480 --window --scale 1 &&
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$vesk" 1280x960 --window &&
xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$vesk" 1024x768
