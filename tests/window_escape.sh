#!/usr/bin/env bash
# The real window under a virtual X server: it opens, shows the picture and
# ends with status 0 when Escape is pressed in it.
set -u
vesk=$1
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
  echo "needs xvfb-run and xdotool"; exit 1; }

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'INNER'
set -u
vesk=$1
"$vesk" --window --scale 1 & pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name '^Vesk$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window appeared"; kill "$pid" 2>/dev/null; exit 1; }
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$size" = "640x480" ] || { echo "window is $size, not 640x480"; kill "$pid"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "still running after Escape"; kill "$pid"; exit 1; fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status after Escape"; exit 1; }
echo "window opened and Escape ended it with status 0"
INNER
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$vesk"
