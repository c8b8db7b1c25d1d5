#!/usr/bin/env bash
# The processor time a paced window run costs, playing and paused: the show
# under a virtual X server with openbox, the music on SDL's dummy sound device
# (rendered as a real device would), 20 s from the bump scene on, then 20 s
# paused. Reports the program's processor time (user + system) and the X
# server's, as seconds and as a share of one core.
# Usage: bench/window_cpu.sh [build/vesk] [seconds] [options for vesk...]
set -u
vesk=${1:-build/vesk}
seconds=${2:-20}
shift $(($# > 2 ? 2 : $#))
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox wmctrl xdotool
scratch
inner=$work/inner
cat >"$inner" <<'INNER'
set -u
vesk=$1 seconds=$2
shift 2
. "$VESK_SCRIPT_LIB"
start_window_manager || exit 1
ticks=$(getconf CLK_TCK)
# user + system time of a process, in clock ticks
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
server=$(ps -eo pid=,args= | awk -v d="${DISPLAY}" '$2 ~ /Xvfb$/ { for (i = 3; i <= NF; ++i) if ($i == d) print $1 }')

report() {  # what, program ticks, server ticks
  awk -v w="$1" -v p="$2" -v s="$3" -v t="$ticks" -v n="$seconds" 'BEGIN {
    printf "%-34s vesk %6.2f s = %5.1f %% of a core   Xvfb %6.2f s = %5.1f %%\n",
           w, p / t, 100 * p / t / n, s / t, 100 * s / t / n }'
}

SDL_AUDIODRIVER=dummy "$vesk" --start bump "$@" & pid=$!
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Vesk' 2>/dev/null | tail -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; kill "$pid"; exit 1; }
sleep 1
window=$(xdotool search --onlyvisible --name '^Vesk' 2>/dev/null | tail -n 1)
p0=$(cpu "$pid") s0=$(cpu "$server")
sleep "$seconds"
p1=$(cpu "$pid") s1=$(cpu "$server")
report "playing ($*)" $((p1 - p0)) $((s1 - s0))

xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key p
sleep 1
p0=$(cpu "$pid") s0=$(cpu "$server")
sleep "$seconds"
p1=$(cpu "$pid") s1=$(cpu "$server")
report "paused ($*)" $((p1 - p0)) $((s1 - s0))

xdotool key q
wait "$pid"
kill "$wm"
INNER
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" "$vesk" "$seconds" "$@"
