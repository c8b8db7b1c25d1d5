#!/usr/bin/env bash
# A window destroyed by the window manager (openbox in a virtual X server)
# ends the show as a close does, at every stage: status 0, no X error on
# standard error, within a few seconds. Each case runs a few times, since the
# faults it guards against (a wait for an unmapping that never comes, an
# error reported as SDL's video closes) showed in most runs, not all.
set -u
vesk=$1
for tool in xvfb-run openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "needs $tool (tools/deps.sh test installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inner.sh" <<'INNER'
set -u
vesk=$1 work=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

openbox >/dev/null 2>&1 & wm=$!
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start"; exit 1; }

show_window() { xdotool search --onlyvisible --name '^Vesk' 2>/dev/null | tail -n 1; }
wait_window() {  # pid
  local window=""
  for _ in $(seq 1200); do
    window=$(show_window)
    [ -n "$window" ] && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  echo "$window"
}
ends_within() {  # pid, tenths of a second
  for _ in $(seq "$2"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
wait_title() {  # window, title
  for _ in $(seq 50); do [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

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
[ "$failures" -eq 0 ] && echo "a window destroyed from outside ends the show as a close does"
exit "$failures"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/inner.sh" "$vesk" "$work"
