#!/usr/bin/env bash
# What watching costs: the processor time of `vesk --window --fps 60` over its
# first S seconds under a virtual X server (1280 x 1024, so the default window
# is 2x), as a share of one core, at the default size and at --scale 1, on
# the automatic present path and on SDL's renderer through OpenGL
# (SDL_RENDER_DRIVER=opengl --renderer gpu). Sound goes to SDL's dummy
# device, so the music is still decoded. The X server's share is shown
# beside it. Runs the four cases in turn, R rounds, and prints every figure
# and the medians, with the machine's load: other programs slow what they
# share the processor with, so compare only figures taken together.
#
# Usage: bench/present_cpu.sh [path/to/vesk] [seconds, default 30] [rounds, default 3]
# A measurement, not a test: nothing here passes or fails.
set -u
vesk=${1:-$(dirname "$0")/../build/vesk}
seconds=${2:-30}
rounds=${3:-3}
. "$(dirname "$0")/lib.sh"
needs xvfb-run bc
programs_at "$vesk"
vesk=$(realpath "$vesk")
scratch

# One run inside the virtual X server: prints vesk's and the server's share of
# a core in percent, whether OpenGL was loaded, and the whole machine's busy
# share over the same time (both cores together, out of 200).
cat >"$work/inner" <<'INNER'
set -u
seconds=$1
shift
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
busy() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }
server=$(pgrep -f "Xvfb $DISPLAY " | head -n 1)
server_before=$(ticks "$server")
read -r busy_before all_before < <(busy)
"$@" & pid=$!
sleep "$seconds"
vesk_ticks=$(ticks "$pid")
server_after=$(ticks "$server")
read -r busy_after all_after < <(busy)
opengl=no
grep -q -E 'libGL|_dri\.so' "/proc/$pid/maps" 2>/dev/null && opengl=yes
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
hz=$(getconf CLK_TCK)
cores=$(nproc)
echo "$(echo "scale=2; 100 * $vesk_ticks / $hz / $seconds" | bc)" \
     "$(echo "scale=2; 100 * ($server_after - $server_before) / $hz / $seconds" | bc)" \
     "$opengl" \
     "$(echo "scale=1; 100 * $cores * ($busy_after - $busy_before) / ($all_after - $all_before)" | bc)"
INNER

cases=("surface default" "surface 1x" "opengl default" "opengl 1x")
run_case() {
  local options=(--window --fps 60)
  local environment=(SDL_AUDIODRIVER=dummy)
  case $1 in
    *1x) options+=(--scale 1) ;;
  esac
  case $1 in
    opengl*) environment+=(SDL_RENDER_DRIVER=opengl); options+=(--renderer gpu) ;;
  esac
  env "${environment[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$work/inner" "$seconds" "$vesk" "${options[@]}" 2>/dev/null | tail -n 1
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "vesk --window --fps 60, first $seconds s, $rounds rounds, $(nproc) cores;" \
     "load average at start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%-16s %5s  %8s  %8s  %6s  %s\n' case round "vesk %" "X %" OpenGL "machine busy % of $(( $(nproc) * 100 ))"
for round in $(seq "$rounds"); do
  for name in "${cases[@]}"; do
    read -r share server opengl machine < <(run_case "$name")
    printf '%-16s %5s  %8s  %8s  %6s  %s\n' "$name" "$round" "$share" "$server" "$opengl" "$machine"
    echo "$share $server $machine" >>"$work/${name// /_}"
  done
done
echo "medians:"
printf '%-16s %8s  %8s  %s\n' case "vesk %" "X %" "machine busy %"
for name in "${cases[@]}"; do
  file="$work/${name// /_}"
  printf '%-16s %8s  %8s  %s\n' "$name" "$(cut -d ' ' -f 1 "$file" | median)" \
    "$(cut -d ' ' -f 2 "$file" | median)" "$(cut -d ' ' -f 3 "$file" | median)"
done
echo "load average at end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
