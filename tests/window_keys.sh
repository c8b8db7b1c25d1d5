#!/usr/bin/env bash
# The player's keys in a real window (openbox in a virtual X server): each
# seek, frame step and scene key, paused, puts on the screen the very frame a
# capture has at the number it aims for; the pause mark shows in full screen;
# the volume keys and mute change what the sound device plays, measured on
# SDL's disk audio driver; the window is created once.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox xdotool xwininfo wmctrl xwd xwdtopnm pamcut pamdepth pngtopnm \
  pnmtoplainpnm python3
scratch
fps=30

# Where the scenes begin at 30 frames a second: a capture from a scene writes
# its first frame under that frame's number.
scene_start() {  # scene
  "$vesk" --capture "$work/start-$1" --start "$1" --seconds 0.01 --fps $fps --silent >/dev/null 2>&1 ||
    return 1
  find "$work/start-$1" -name 'frame-*.png' | sed 's/.*frame-0*\([0-9][0-9]*\)\.png/\1/' | sort -n | head -n 1
}
tunnel=$(scene_start tunnel) && rotozoom=$(scene_start rotozoom) && finale=$(scene_start finale) ||
  { echo "the scenes' captures failed"; exit 1; }
echo "at $fps frames/s: tunnel $tunnel, rotozoom $rotozoom, finale $finale"

# key|the frame it lands on, one after the other from the finale's first.
cat >"$work/steps" <<STEPS
End|$finale
Left|$((finale - 5 * fps))
shift+Right|$((finale - 4 * fps))
period|$((finale - 4 * fps + 1))
period|$((finale - 4 * fps + 2))
comma|$((finale - 4 * fps + 1))
shift+Left|$((finale - 5 * fps + 1))
Prior|$rotozoom
Prior|$tunnel
Next|$rotozoom
Right|$((rotozoom + 5 * fps))
Next|$finale
Home|10
STEPS
frames=$(cut -d'|' -f2 "$work/steps" | sort -n -u | paste -s -d,)
"$vesk" --capture "$work/frames" --frames "$frames" --fps $fps --silent >/dev/null 2>&1 ||
  { echo "the frames' capture failed"; exit 1; }

cat >"$work/inner.sh" <<'INNER'
set -u
vesk=$1 work=$2 lib=$3 fps=$4
. "$lib"
start_window_manager || exit 1

# Waits up to 10 s for the window to show capture frame n exactly.
shows_frame() {  # window, frame number
  local ref
  ref=$(printf '%s/frames/frame-%05d.png' "$work" "$2")
  [ -f "$ref" ] || { echo "no capture of frame $2"; return 1; }
  pngtopnm "$ref" | pamdepth 255 >"$work/want.ppm"
  for _ in $(seq 100); do
    window_shot "$1" "$work/shot.ppm" && cmp -s "$work/shot.ppm" "$work/want.ppm" && return 0
    sleep 0.1
  done
  return 1
}

# --- each key, paused, lands on the capture's frame ---------------------------
"$vesk" --window --scale 1 --silent --no-osd --fps "$fps" --start rotozoom 2>>"$work/stderr" & pid=$!
window=$(wait_window "$pid")
if [ -z "$window" ]; then
  fail "no window appeared"
else
  focus "$window"
  xdotool key p
  wait_title "$window" "Vesk (paused)" || fail "P did not pause"
  while IFS='|' read -r key frame; do
    xdotool key "$key"
    if shows_frame "$window" "$frame"; then
      echo "$key: frame $frame"
    else
      fail "$key: the window does not show frame $frame"
    fi
  done <"$work/steps"
  [ "$(xdotool getwindowname "$window")" = "Vesk (paused)" ] || fail "the seeks ended the pause"
  # One window all along: SDL made no other.
  [ "$(xdotool search --name '^Vesk' 2>/dev/null | wc -l)" -eq 1 ] ||
    fail "more than one window: $(xdotool search --name '^Vesk' | wc -l)"
  xdotool key q
  ends_within "$pid" 100 || { fail "Q did not end the show"; kill "$pid"; }
fi
wait "$pid"

# --- the pause mark in full screen --------------------------------------------
# The colour of one screen pixel as "R G B".
pixel() { xwd -silent -root | xwdtopnm 2>/dev/null | pamcut "$1" "$2" 1 1 | pnmtoplainpnm | tail -n 1 |
          awk '{ print $1, $2, $3 }'; }
"$vesk" --window --scale 1 --silent --fps "$fps" --start tunnel 2>>"$work/stderr" & pid=$!
window=$(wait_window "$pid")
if [ -n "$window" ]; then
  focus "$window"
  xdotool key f
  xdotool key p
  wait_title "$window" "Vesk (paused)" || fail "P did not pause in full screen"
  # 1280 x 1024: the picture twice, 32 rows down; the mark's bars 16 + 44
  # pixels from the right and 16 down in the picture.
  mark=""
  for _ in $(seq 50); do
    mark=$(pixel $(((580 + 12) * 2)) $((32 + (16 + 20) * 2)))
    [ "$mark" = "240 240 240" ] && break
    sleep 0.1
  done
  [ "$mark" = "240 240 240" ] || fail "no pause mark in full screen (the bar's pixel is $mark)"
  xdotool key q
  ends_within "$pid" 100 || { fail "Q did not end the show"; kill "$pid"; }
fi
wait "$pid"

# --- volume and mute on the sound device --------------------------------------
# Three times the finale's first second, from the seek to its start: at full
# volume, at 50 % and muted. Between them the show is paused, and the device
# plays silence.
bytes() { stat -c %s "$work/sound.raw" 2>/dev/null || echo 0; }
# Waits until the device has written a second more than `from`.
played_a_second() { local from=$1; for _ in $(seq 100); do [ $(( $(bytes) - from )) -gt 352800 ] && return 0; sleep 0.1; done; return 1; }
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
  "$vesk" --window --scale 1 --no-osd --fps "$fps" --start rotozoom 2>>"$work/stderr" & pid=$!
window=$(wait_window "$pid")
if [ -n "$window" ]; then
  focus "$window"
  # One round: paused, `keys`, End, and a second played from there; echoes
  # where in the device's output it began.
  play_round() {
    xdotool key p
    wait_title "$window" "Vesk (paused)" || fail "P did not pause" >&2
    # shellcheck disable=SC2086
    [ -n "$1" ] && xdotool key $1
    xdotool key End
    # What the device had in hand as the pause began is written by now.
    local paused from
    paused=$(bytes)
    for _ in $(seq 100); do [ $(( $(bytes) - paused )) -gt 65536 ] && break; sleep 0.05; done
    from=$(bytes)
    xdotool key p
    wait_title "$window" "Vesk" || fail "P did not resume" >&2
    played_a_second "$from" || fail "the device did not play on" >&2
    echo "$from"
  }
  # Whether the sound from `offset` on comes within the device's block: the
  # song's tape, made in the first seconds, had reached the finale. Before
  # that the music comes in late, where the show has got to.
  prompt() {
    python3 - "$work/sound.raw" "$1" <<'PY'
import array, sys
data = open(sys.argv[1], 'rb').read()
offset = int(sys.argv[2])
samples = array.array('f', data[offset - offset % 8:][:44100 * 8])
start = next((i for i, v in enumerate(samples) if v != 0.0), len(samples))
sys.exit(0 if start // 2 <= 2048 else 1)
PY
  }
  offsets=""
  for _ in $(seq 20); do
    full=$(play_round "")
    prompt "$full" && break
  done
  offsets="$full $(play_round "Down Down Down Down Down") $(play_round m)"
  xdotool key q
  ends_within "$pid" 100 || { fail "Q did not end the show"; kill "$pid"; }
  wait "$pid"
  python3 - "$work/sound.raw" $offsets <<'PY' || fail "the volume keys did not change the sound as they should"
import array, math, sys
data = open(sys.argv[1], 'rb').read()
levels = []
for offset in map(int, sys.argv[2:]):
    samples = array.array('f', data[offset - offset % 8:][:44100 * 8 * 3])
    # From the first sound after the pause's silence, half a second.
    start = next((i for i, v in enumerate(samples) if v != 0.0), None)
    if start is None:
        levels.append(0.0)
        continue
    part = samples[start - start % 2:][:44100]
    levels.append(math.sqrt(sum(v * v for v in part) / len(part)))
print("levels:", ", ".join("%.5f" % l for l in levels))
full, half, muted = levels
ok = full > 0.01 and abs(half / full - 0.5) < 0.02 and muted == 0.0
sys.exit(0 if ok else 1)
PY
else
  wait "$pid"
fi

kill "$wm" 2>/dev/null
# The disk driver says where it writes.
if grep -v -e '^CRITICAL: ' "$work/stderr" | grep -q .; then fail "standard error said: $(cat "$work/stderr")"; fi
exit $((failures > 0))
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/inner.sh" "$vesk" "$work" \
  "$(dirname "$0")/lib.sh" "$fps"
status=$?
[ "$status" -eq 0 ] && echo "every player key did what it should"
exit "$status"
