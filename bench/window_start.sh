#!/usr/bin/env bash
# What a person meets opening and handling the window, under a virtual X
# server with openbox and SDL's dummy sound device:
# - the time from the process starting to its first picture on the screen,
#   for a plain start and for --start finale (median of several runs);
# - the peak resident memory of a window run, after 20 s of the show;
# - the seek latency: from the key press to the new picture on the screen,
#   for each seek key, paused and playing (worst and median).
# Pictures are timed by a small library preloaded into vesk
# (window_timing/present_times.c), against the monotonic clock.
# Usage: bench/window_start.sh [build/vesk] [options for vesk...]
set -u
vesk=$(realpath "${1:-build/vesk}")
shift $(($# > 0 ? 1 : 0))
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox wmctrl xdotool cc python3 pkg-config
programs_at "$vesk"
scratch
build_timing_library

cat >"$work/inner.sh" <<'INNER'
set -u
vesk=$1 work=$2
shift 2
. "$VESK_SCRIPT_LIB"
start_window_manager || exit 1
now() { python3 -c 'import time; print(time.monotonic_ns())'; }
# Runs vesk until its first picture; prints ms from the exec to it, and
# after a slash from the window's making to it.
first_picture() {
  rm -f "$work/times"
  python3 - "$work" "$@" <<'PY'
import os, subprocess, sys, time
work, argv = sys.argv[1], sys.argv[2:]
env = dict(os.environ, LD_PRELOAD=work + "/present_times.so", VESK_PRESENT_TIMES=work + "/times",
           SDL_AUDIODRIVER="dummy")
t0 = time.monotonic_ns()
p = subprocess.Popen(argv, env=env, stderr=subprocess.DEVNULL)
first = opened = None
for _ in range(3000):
    try:
        with open(work + "/times") as f:
            lines = f.readlines()
            shown = [l for l in lines if l.startswith("present")]
            made = [l for l in lines if l.startswith("window")]
            if shown:
                first = int(shown[0].split()[1])
                opened = int(made[0].split()[1]) if made else None
                break
    except OSError:
        pass
    time.sleep(0.002)
p.terminate(); p.wait()
if first is None:
    print("none/none")
else:
    print("%.1f/%s" % ((first - t0) / 1e6, "%.1f" % ((first - opened) / 1e6) if opened else "none"))
PY
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

for what in "plain start|--window --scale 2 --silent" "--start finale|--window --scale 2 --silent --start finale"; do
  name=${what%%|*} options=${what#*|}
  times=""
  # shellcheck disable=SC2086
  for _ in 1 2 3 4 5; do times="$times $(first_picture "$vesk" $options "$@")"; done
  from_start=$(for t in $times; do echo "${t%/*}"; done | median)
  from_window=$(for t in $times; do echo "${t#*/}"; done | median)
  echo "first picture, $name: median $from_start ms from the process start, $from_window ms from the window's making (runs:$times)"
done

# Peak resident memory after 20 s of the show.
SDL_AUDIODRIVER=dummy "$vesk" --window --scale 2 "$@" 2>/dev/null & pid=$!
for _ in $(seq 200); do xdotool search --onlyvisible --name '^Vesk' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 20
echo "resident memory ($*): $(awk '/VmHWM/ { print $2 / 1024 " MB peak" } /VmRSS/ { print $2 / 1024 " MB now" }' "/proc/$pid/status" | paste -s -d,)"
kill "$pid"; wait "$pid" 2>/dev/null

# Seek latency: each key, paused then playing, from the key to the next picture.
LD_PRELOAD="$work/present_times.so" VESK_PRESENT_TIMES="$work/seek-times" SDL_AUDIODRIVER=dummy \
  "$vesk" --window --scale 2 --silent --start rings "$@" 2>/dev/null & pid=$!
window=""
for _ in $(seq 200); do window=$(xdotool search --onlyvisible --name '^Vesk' 2>/dev/null | tail -n 1); [ -n "$window" ] && break; sleep 0.1; done
xdotool windowactivate --sync "$window" 2>/dev/null
# Until the saved states are all there, as a person meets them a few seconds in.
sleep 3
: >"$work/presses"
for state in paused playing; do
  [ "$state" = paused ] && xdotool key p && sleep 0.5
  for key in End Home Next Next Right Right Left Prior Prior End shift+Left period comma Next Home End; do
    [ "$state" = playing ] && [ "$key" = period ] && continue
    [ "$state" = playing ] && [ "$key" = comma ] && continue
    echo "$state $key $(now)" >>"$work/presses"
    xdotool key "$key"
    sleep 0.4
  done
  [ "$state" = paused ] && xdotool key p && sleep 0.5
done
xdotool key q
wait "$pid"
python3 - "$work/presses" "$work/seek-times" <<'PY'
import sys
presses = [l.split() for l in open(sys.argv[1])]
lines = [l.split() for l in open(sys.argv[2])]
shown = [int(t) for w, t in lines if w == "present"]
taken = [int(t) for w, t in lines if w == "key"]
for state in ("paused", "playing"):
    lat = []
    for s, key, t in presses:
        if s != state: continue
        t = int(t)
        # The first picture after the program took the key.
        took = [k for k in taken if k > t]
        if not took: continue
        after = [p for p in shown if p > took[0]]
        if after: lat.append(((after[0] - t) / 1e6, key))
    lat.sort()
    print("seek latency %s: median %.1f ms, worst %.1f ms (%s) over %d keys" %
          (state, lat[len(lat) // 2][0], lat[-1][0], lat[-1][1], len(lat)))
PY
kill "$wm"
INNER
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/inner.sh" "$vesk" "$work" "$@"
