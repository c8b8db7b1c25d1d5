#!/usr/bin/env bash
# The window as a player, under a window manager (openbox in a virtual X
# server): the picture moves on while another window has the focus; --show-fps
# puts the rate in the title; F11 and Alt+Enter switch to full screen and
# back; P pauses (the picture holds, even through a resize) and resumes; a
# resized or maximised window keeps the 4:3 picture letterboxed; Q ends the
# show with status 0, and so does Escape while paused, even in the finale's
# first seconds, which ignore Escape otherwise; --start tunnel opens on the
# tunnel.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox xdotool xwininfo wmctrl xlogo xwd xwdtopnm pamcut pamscale pamdepth \
  pamsumm pnmpsnr pngtopnm
scratch

# The tunnel's first two seconds as a capture shows them at 30 passes a second.
"$vesk" --capture "$work/tunnel" --start tunnel --seconds 79 --fps 30 --silent >/dev/null 2>&1 ||
  { echo "the tunnel's capture failed"; exit 1; }
[ "$(find "$work/tunnel" -name 'frame-*.png' | wc -l)" -ge 30 ] ||
  { echo "the tunnel's capture holds too few frames"; exit 1; }

inner=$(mktemp -p "$work")
cat >"$inner" <<'INNER'
set -u
vesk=$1 work=$2 lib=$3
. "$lib"
start_window_manager || exit 1

# Starts the show and waits for its window (the unseen part of a --start may
# take a while on a slow build); sets pid and window.
play() {
  "$vesk" "$@" 2>>"$work/stderr" & pid=$!
  window=""
  for _ in $(seq 1200); do
    window=$(show_window)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "vesk $*: no window appeared"
  kill "$pid" 2>/dev/null
  return 1
}

# Waits up to 15 s for the show to end; its status in `status`.
ended() {
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid"; return 1; fi
  wait "$pid"
  status=$?
}

# The window's inside as "X Y WIDTH HEIGHT" on the screen.
geometry() {
  xwininfo -id "$window" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
size() { geometry | awk '{ print $3 "x" $4 }'; }

# Waits up to 5 s for the window to be `want` (WIDTH x HEIGHT) in size.
size_becomes() {
  for _ in $(seq 50); do [ "$(size)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}

# The window's picture as binary PPM, read from the screen itself.
shot() {
  local g
  read -r -a g <<<"$(geometry)"
  [ "${#g[@]}" -eq 4 ] || return 1
  xwd -silent -root | xwdtopnm 2>/dev/null | pamcut "${g[0]}" "${g[1]}" "${g[2]}" "${g[3]}" |
    pamdepth 255 >"$1"
}


# The brightest value in a part of a picture: 0 when it is black.
brightest() { pamcut "$2" "$3" "$4" "$5" "$1" | pamsumm -max -brief; }

# Checks a screenshot of a window of any size against the held 640 x 480
# picture: the picture scaled to fit with its aspect kept, centred, black
# around it (SDL's letterboxing, to the pixel).
letterboxed() {  # shot, held picture, what
  local w h vx vy vw vh
  read -r w h <<<"$(pamfile "$1" | sed -n 's/.* \([0-9]*\) by \([0-9]*\) .*/\1 \2/p')"
  read -r vx vy vw vh <<<"$(awk -v w="$w" -v h="$h" 'BEGIN {
    if (640 / 480 > w / h) { vw = w; vh = int(480 * (w / 640)) } else { vh = h; vw = int(640 * (h / 480)) }
    print int((w - vw) / 2), int((h - vh) / 2), vw, vh }')"
  if [ "$vx" -gt 2 ]; then
    [ "$(brightest "$1" 0 0 $((vx - 1)) "$h")" = 0 ] || fail "$3: the left border is not black"
    [ "$(brightest "$1" $((vx + vw + 1)) 0 $((w - vx - vw - 1)) "$h")" = 0 ] ||
      fail "$3: the right border is not black"
  fi
  if [ "$vy" -gt 2 ]; then
    [ "$(brightest "$1" 0 0 "$w" $((vy - 1)))" = 0 ] || fail "$3: the top border is not black"
    [ "$(brightest "$1" 0 $((vy + vh + 1)) "$w" $((h - vy - vh - 1)))" = 0 ] ||
      fail "$3: the bottom border is not black"
  fi
  pamscale -width "$vw" -height "$vh" -nomix "$2" >"$work/scaled"
  pamcut "$vx" "$vy" "$vw" "$vh" "$1" >"$work/inside"
  local psnr
  psnr=$(pnmpsnr -machine "$work/scaled" "$work/inside" 2>/dev/null | awk '{ print $1 }')
  awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p + 0 >= 25) }' ||
    fail "$3: the picture in ${vw}x$vh at $vx,$vy is not the held one (luma PSNR $psnr dB)"
  echo "$3: ${w}x$h shows the picture at ${vw}x$vh, $vx,$vy (luma PSNR $psnr dB)"
}

# --- a window at scale 1 -----------------------------------------------------
# The held picture compared as it is: no on-screen display over it.
if play --window --scale 1 --silent --no-osd --show-fps --start rings; then
  sleep 1
  window=$(show_window)
  xlogo -geometry 120x120+0+0 2>/dev/null & other=$!
  for _ in $(seq 50); do logo=$(xdotool search --name xlogo 2>/dev/null | head -n 1); [ -n "$logo" ] && break; sleep 0.1; done
  focus "$logo"
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$logo" ] || fail "the other window did not get the focus"
  shot "$work/a" && sleep 1 && shot "$work/b"
  if cmp -s "$work/a" "$work/b"; then fail "the picture stood still without the focus"
  else echo "the picture moves on while another window has the focus"; fi
  kill "$other" 2>/dev/null

  title=""
  for _ in $(seq 30); do
    title=$(xdotool getwindowname "$window" 2>/dev/null)
    [[ $title =~ ^Vesk\ -\ [0-9]+\ frames/s,\ [0-9.]+\ ms\ each,\ [a-z] ]] && break
    sleep 0.1
  done
  [[ $title =~ ^Vesk\ -\ [0-9]+\ frames/s,\ [0-9.]+\ ms\ each,\ (drawn|scaled)\ [a-z] ]] ||
    fail "--show-fps: the title is '$title'"
  echo "--show-fps: $title"

  focus "$window"
  [ "$(size)" = 640x480 ] || fail "the window opened at $(size), not 640x480"
  for keys in F11 alt+Return; do
    xdotool key "$keys"
    size_becomes 1280x1024 || fail "$keys: the window is $(size), not full screen"
    xdotool key "$keys"
    size_becomes 640x480 || fail "$keys again: the window is $(size), not 640x480 as before"
    echo "$keys: full screen and back to 640x480"
  done

  xdotool key p
  for _ in $(seq 30); do [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] && break; sleep 0.1; done
  [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] || fail "P: the title does not say paused"
  sleep 0.2
  shot "$work/held.ppm" && sleep 1 && shot "$work/still"
  if cmp -s "$work/held.ppm" "$work/still"; then echo "P: the picture holds"
  else fail "P: the picture moved while paused"; fi

  # Resized and maximised while paused: the held picture is shown again at
  # each size, letterboxed.
  xdotool windowsize --sync "$window" 1000 500 2>/dev/null
  size_becomes 1000x500 || fail "the window could not be resized (it is $(size))"
  sleep 0.5
  shot "$work/wide" && letterboxed "$work/wide" "$work/held.ppm" "resized wide"
  xdotool windowsize --sync "$window" 700 900 2>/dev/null
  size_becomes 700x900 || fail "the window could not be resized (it is $(size))"
  sleep 0.5
  shot "$work/tall" && letterboxed "$work/tall" "$work/held.ppm" "resized tall"
  wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
  for _ in $(seq 50); do [ "$(size | cut -dx -f1)" = 1280 ] && break; sleep 0.1; done
  [ "$(size | cut -dx -f1)" = 1280 ] || fail "the window could not be maximised (it is $(size))"
  sleep 0.5
  shot "$work/max" && letterboxed "$work/max" "$work/held.ppm" "maximised"
  wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz

  focus "$window"
  xdotool key p
  sleep 0.5
  shot "$work/a" && sleep 0.5 && shot "$work/b"
  if cmp -s "$work/a" "$work/b"; then fail "P again: the picture did not move on"
  else echo "P again: the show goes on"; fi
  [[ $(xdotool getwindowname "$window") != *paused* ]] || fail "P again: the title still says paused"

  xdotool key q
  if ended; then
    [ "$status" -eq 0 ] && echo "Q ends the show with status 0" || fail "Q: status $status"
  else fail "Q did not end the show"; fi
fi

# --- full screen first ---------------------------------------------------------
if play --silent --start rings; then
  sleep 1
  window=$(show_window)
  focus "$window"
  size_becomes 1280x1024 || fail "full screen: the window is $(size)"
  # Out of full screen: the largest whole scale that fits.
  xdotool key F11
  size_becomes 1280x960 || fail "F11 from full screen: the window is $(size), not 1280x960"
  xdotool key F11
  size_becomes 1280x1024 || fail "F11 again: the window is $(size), not full screen"
  echo "full screen, F11: a 1280x960 window, F11: full screen"
  xdotool key space
  for _ in $(seq 30); do [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] && break; sleep 0.1; done
  [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] || fail "Space: the title does not say paused"
  xdotool key Escape
  if ended; then
    [ "$status" -eq 0 ] && echo "Escape while paused ends the show with status 0" ||
      fail "Escape while paused: status $status"
  else fail "Escape while paused did not end the show"; fi
fi

# --- paused in the finale's first seconds, which ignore Escape -------------------
if play --window --scale 1 --silent --start finale; then
  focus "$window"
  xdotool key p
  for _ in $(seq 30); do [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] && break; sleep 0.1; done
  [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] || fail "finale: P did not pause"
  sleep 1
  xdotool key Escape
  if ended; then
    [ "$status" -eq 0 ] && echo "finale: Escape while paused in its first seconds ends the show" ||
      fail "finale: status $status"
  else fail "finale: Escape while paused in its first seconds did not end the show"; fi
fi

# --- from the tunnel -------------------------------------------------------------
if play --window --scale 1 --silent --fps 30 --start tunnel; then
  sleep 0.6
  window=$(show_window)
  shot "$work/tunnel.ppm"
  best=0 best_frame=""
  for frame in "$work"/tunnel/frame-*.png; do
    pngtopnm "$frame" >"$work/frame.ppm"
    psnr=$(pnmpsnr -machine "$work/frame.ppm" "$work/tunnel.ppm" 2>/dev/null | awk '{ print $1 }')
    [ "$psnr" = inf ] && psnr=99
    if awk -v a="$psnr" -v b="$best" 'BEGIN { exit !(a + 0 > b + 0) }'; then
      best=$psnr best_frame=${frame##*/}
    fi
  done
  # Neighbouring frames of the tunnel are about 22 dB apart; other scenes 10 to 15.
  if awk -v b="$best" 'BEGIN { exit !(b >= 18) }'; then
    echo "--start tunnel: 0.6 s after the window opened it shows $best_frame ($best dB)"
  else
    fail "--start tunnel: 0.6 s after the window opened it shows no frame of the tunnel (best $best dB, $best_frame)"
  fi
  focus "$window"
  xdotool key Escape
  ended && [ "$status" -eq 0 ] || fail "--start tunnel: Escape did not end the show with status 0"
fi

kill "$wm" 2>/dev/null
[ -s "$work/stderr" ] && { echo "standard error:"; cat "$work/stderr"; }
exit $((failures > 0))
INNER
# -noreset: the server must not restart between two runs, when for a moment
# no client is connected.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$inner" "$vesk" "$work" "$(dirname "$0")/lib.sh"
