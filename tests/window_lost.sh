#!/usr/bin/env bash
# A window destroyed by the window manager (openbox in a virtual X server)
# ends the show as a close does, at every stage: status 0, no X error on
# standard error, within a few seconds. Each case runs a few times, since the
# faults it guards against (a wait for an unmapping that never comes, an
# error reported as SDL's video closes) showed in most runs, not all.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox xdotool wmctrl
scratch

cat >"$work/inner.sh" <<'INNER'
set -u
vesk=$1 work=$2 lib=$3
. "$lib"
start_window_manager || exit 1

while IFS='|' read -r name renderer start pause; do
  for run in 1 2 3; do
    "$vesk" --window --scale 1 --silent --renderer "$renderer" --start "$start" 2>"$work/err" & pid=$!
    window=$(wait_window "$pid")
    [ -n "$window" ] || { fail "$name: no window appeared"; kill -KILL "$pid"; wait "$pid"; continue; }
    # A few passes on screen first, as a person would see them.
    sleep 1
    if [ "$pause" = yes ]; then
      xdotool windowactivate --sync "$window" 2>/dev/null
      xdotool key space
      wait_title "$window" "Vesk (paused)" || fail "$name: the show did not pause"
    fi
    xdotool windowclose "$window"
    ends_within "$pid" 100 || { fail "$name, run $run: still running 10 s later"; kill -KILL "$pid"; }
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "$name, run $run: status $status, not 0"
    [ -s "$work/err" ] && fail "$name, run $run: standard error said: $(head -c 300 "$work/err")"
  done
done <<EOF
the finale on the surface|surface|finale|no
the finale on a texture|gpu|finale|no
paused in bump on the surface|surface|bump|yes
paused in bump on a texture|gpu|bump|yes
EOF

kill "$wm"
finish "a window destroyed from outside ends the show as a close does"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/inner.sh" "$vesk" "$work" "$(dirname "$0")/lib.sh"
