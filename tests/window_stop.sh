#!/usr/bin/env bash
# Ending the show in a window without a key: SIGINT and SIGTERM are requests
# to stop (status 130 and 143 once the show has ended), a window destroyed
# from outside ends it like a close (status 0, no X error), and in the
# finale a request made during its first three seconds still ends the show,
# with the finale's fade to black.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs xvfb-run xdotool xwd xwdtopnm pamcut pnmtoplainpnm pgrep
scratch

cat >"$work/inner.sh" <<'INNER'
set -u
vesk=$1 work=$2 lib=$3
. "$lib"

# The mean brightness (all channels) of a rectangle of the show's picture.
brightness() {  # x, y, width, height
  local X="" Y="" window
  window=$(show_window '^Vesk$')
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | grep -E '^[XY]=[0-9]+$')"
  [ -n "$X" ] && [ -n "$Y" ] || return 1
  xwd -silent -root | xwdtopnm 2>/dev/null | pamcut $((X + $1)) $((Y + $2)) "$3" "$4" |
    pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n\n' | sed '/^$/d' |
    awk '{ s += $1; n++ } END { if (n == 0) exit 1; printf "%d\n", s / n }'
}

# Early in the show: each way of asking ends it at once.
while IFS='|' read -r name action expected; do
  "$vesk" --window --scale 1 --silent 2>"$work/err" & pid=$!
  window=$(wait_window "$pid" '^Vesk$')
  [ -n "$window" ] || { fail "$name: no window appeared"; kill -KILL "$pid"; wait "$pid"; continue; }
  sleep 1
  case $action in
    windowclose) xdotool windowclose "$window" ;;
    *) kill -s "$action" "$pid" ;;
  esac
  ends_within "$pid" 100 || { fail "$name: still running 10 s later"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  [ -s "$work/err" ] && fail "$name: standard error said: $(head -c 300 "$work/err")"
done <<EOF
SIGINT|INT|130
SIGTERM|TERM|143
window destroyed from outside|windowclose|0
EOF

# Stop requests while nothing is on screen yet: during the unseen part before
# a start point (the finale's comes within a fifth of a second: as soon as
# the program can take the request), and while the error box for a missing
# sound device waits for a click. Each ends the show within a second or two,
# and the box's own process goes with it.
while IFS='|' read -r name expected delay environment args; do
  eval "set -- $args"
  env $environment "$vesk" "$@" 2>"$work/err" & pid=$!
  if [ "$delay" = caught ]; then
    # As soon as the program takes SIGTERM itself (bit 15 of the signals it
    # catches), which it does just before the show starts: the seek to the
    # start point, unseen, follows at once.
    for _ in $(seq 1000); do
      caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
      [ -n "$caught" ] && [ $((0x$caught & 0x4000)) -ne 0 ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.001
    done
  elif [ "$delay" = box ]; then
    box=""
    for _ in $(seq 300); do
      box=$(pgrep -P "$pid" | head -n 1)
      [ -n "$box" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$box" ] || { fail "$name: no box appeared: $(head -c 300 "$work/err")"; kill -KILL "$pid"; wait "$pid"; continue; }
  else
    sleep "$delay"
  fi
  kill -TERM "$pid"
  ends_within "$pid" 20 || { fail "$name: still running 2 s after SIGTERM"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  if [ "$delay" = box ]; then
    sleep 0.2
    kill -0 "$box" 2>/dev/null && { fail "$name: the box outlived the show"; kill -KILL "$box"; }
  fi
done <<EOF
SIGTERM before the finale is reached|143|caught||--window --scale 1 --silent --start finale
SIGTERM before a late point is reached|143|1||--window --scale 1 --silent --start 3600
SIGTERM while the error box waits|255|box|SDL_AUDIODRIVER=none-such|--window --scale 1
EOF

# The finale during its fade-in: found on the screen (the floor under the
# black bars, and no letter yet in the band between them), then SIGTERM. The
# request waits for the end of the fade-in, then the 3 s fade-out runs: the
# show must neither end at once nor run on.
"$vesk" --window --scale 1 --silent 2>"$work/err" & pid=$!
[ -n "$(wait_window "$pid" '^Vesk$')" ] || fail "no window appeared for the finale"
sleep 88
found=""
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  bar=$(brightness 0 165 640 10) && floor=$(brightness 0 380 640 90) &&
    text=$(brightness 0 190 640 100) || continue
  if [ "$bar" -eq 0 ] && [ "$floor" -gt 20 ] && [ "$text" -eq 0 ]; then found=yes; break; fi
  sleep 0.1
done
if [ -z "$found" ]; then
  fail "the finale's fade-in was never seen"
  kill -KILL "$pid" 2>/dev/null
else
  kill -TERM "$pid"
  start=$(date +%s.%N)
  sleep 2.5
  kill -0 "$pid" 2>/dev/null || fail "SIGTERM in the finale's fade-in ended the show at once, without its fade"
  ends_within "$pid" 150 || { fail "the finale still ran 17 s after SIGTERM"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  took=$(echo "$(date +%s.%N) - $start" | bc)
  [ "$status" -eq 143 ] || fail "the finale ended with status $status, not 143"
  echo "SIGTERM in the finale's fade-in: status $status, $took s later"
fi

finish "signals and a lost window end the show as requests to stop"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$work/inner.sh" "$vesk" "$work" "$(dirname "$0")/lib.sh"
