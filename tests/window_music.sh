#!/usr/bin/env bash
# The real window under a virtual X server with a sound device that cannot be
# opened: the failure is shown in a message box over the still open display,
# said on standard error with a hint to --silent, and ends the program with
# status 255 once the box is dismissed. With --silent the same machine plays
# the show muted.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run xdotool xwininfo

inner=$(mktemp)
err=$(mktemp)
trap 'rm -f "$inner" "$err"' EXIT
cat >"$inner" <<'INNER'
set -u
vesk=$1 err=$2 lib=$3
. "$lib"
window_id() { xwininfo -name "$1" 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p'; }

SDL_AUDIODRIVER=no-such-driver "$vesk" --window --scale 1 2>"$err" & pid=$!
box=$(wait_for "$pid" window_id "Music Player from Resource")
if [ -z "$box" ]; then
  fail "no message box appeared"
  kill "$pid" 2>/dev/null
else
  sleep 0.3
  kill -0 "$pid" 2>/dev/null || fail "the program did not wait for the box to be dismissed"
  [ -n "$(window_id Vesk)" ] || fail "the display was closed before the box"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --window "$box" Return
  ends_within "$pid" 100 || { fail "dismissing the box did not end the program"; kill "$pid"; }
fi
wait "$pid"
status=$?
[ "$status" -eq 255 ] || fail "status $status, not 255"
[ "$(cat "$err")" = "Music Player from Resource: Error: BASS_Init failed
vesk: no sound device could be opened; --silent plays the show without sound" ] ||
  fail "standard error said: $(cat "$err")"

# Muted, the missing sound device does not matter.
SDL_AUDIODRIVER=no-such-driver "$vesk" --window --scale 1 --silent 2>"$err" & pid=$!
wait_for "$pid" window_id Vesk >/dev/null
sleep 1
[ -z "$(window_id "Music Player from Resource")" ] || fail "--silent still tried the sound device"
# SDL may have replaced its first window by now.
window=$(window_id Vesk)
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" Escape
ends_within "$pid" 100 || { fail "--silent: Escape did not end the show"; kill "$pid"; }
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "--silent: status $status: $(cat "$err")"

finish "the sound device's failure is shown and ends with 255; --silent plays without one"
INNER
# -noreset: the server must not restart between the two runs, when no client
# is connected.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$inner" "$vesk" "$err" "$(dirname "$0")/lib.sh"
