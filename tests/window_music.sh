#!/usr/bin/env bash
# The real window under a virtual X server with a sound device that cannot be
# opened: the failure is shown in a message box over the still open display,
# said on standard error with a hint to --silent, and ends the program with
# status 255 once the box is dismissed. With --silent the same machine plays
# the show muted.
set -u
vesk=$1
for tool in xvfb-run xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done

inner=$(mktemp)
err=$(mktemp)
trap 'rm -f "$inner" "$err"' EXIT
cat >"$inner" <<'INNER'
set -u
vesk=$1
err=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
window_id() { xwininfo -name "$1" 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p'; }
wait_exit() {  # pid: waits up to 10 s, then kills
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then kill "$1"; return 1; fi
}

SDL_AUDIODRIVER=no-such-driver "$vesk" --window --scale 1 2>"$err" & pid=$!
box=""
for _ in $(seq 100); do
  box=$(window_id "Music Player from Resource")
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$box" ]; then
  fail "no message box appeared"
  kill "$pid" 2>/dev/null
else
  sleep 0.3
  kill -0 "$pid" 2>/dev/null || fail "the program did not wait for the box to be dismissed"
  [ -n "$(window_id Vesk)" ] || fail "the display was closed before the box"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --window "$box" Return
  wait_exit "$pid" || fail "dismissing the box did not end the program"
fi
wait "$pid"
status=$?
[ "$status" -eq 255 ] || fail "status $status, not 255"
[ "$(cat "$err")" = "Music Player from Resource: Error: BASS_Init failed
vesk: no sound device could be opened; --silent plays the show without sound" ] ||
  fail "standard error said: $(cat "$err")"

# Muted, the missing sound device does not matter.
SDL_AUDIODRIVER=no-such-driver "$vesk" --window --scale 1 --silent 2>"$err" & pid=$!
window=""
for _ in $(seq 100); do
  window=$(window_id Vesk)
  [ -n "$window" ] && break
  sleep 0.1
done
sleep 1
[ -z "$(window_id "Music Player from Resource")" ] || fail "--silent still tried the sound device"
# SDL may have replaced its first window by now.
window=$(window_id Vesk)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" Escape
wait_exit "$pid" || fail "--silent: Escape did not end the show"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "--silent: status $status: $(cat "$err")"

[ "$failures" -eq 0 ] && echo "the sound device's failure is shown and ends with 255; --silent plays without one"
exit "$failures"
INNER
# -noreset: the server must not restart between the two runs, when no client
# is connected.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$inner" "$vesk" "$err"
