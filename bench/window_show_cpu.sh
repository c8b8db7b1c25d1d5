#!/usr/bin/env bash
# The window's processor time over the whole show, against its floor. The
# show plays in a window at its default size (2x under a 1280 x 1024 virtual
# X server with openbox), paced at 60 passes a second, with its music on
# SDL's dummy sound device (rendered as a real device would take it). Two
# spans of the same run:
#   before the finale: from the process start to the finale's first pass
#     (about 101 s; the loading screen's length varies from run to run);
#   one credits round: from there to the end of the credits' first round
#     (about 4 min 27 s).
# Each is the user + system time of the whole process, all its threads, beside
# its floor: the same passes computed offline (build/vesk-show-passes, which
# draws each pass as a capture does and writes nothing), the loading screen's
# passes counted as the window's run had them, plus the present benchmark at
# that size (vesk-bench surface/rgb32_2x) once per pass. The window's passes
# line up with the offline ones at the music's start (LD_PRELOAD hook in
# window_timing/present_times.c). The offline passes (three times, the least
# disturbed run counting) and the benchmark run before each round.
# Beside it, "paced": the same offline passes, each after waiting for its
# turn at 60 a second as the window's do, run through the same minutes as
# the window (plus the same present benchmark): a pass that comes after a
# wait finds less of its memory in the caches, and this tells that apart
# from what the window itself adds.
#
# Usage: bench/window_show_cpu.sh [build/vesk] [rounds, default 3] [options for vesk...]
# A measurement, not a test: nothing here passes or fails. A round takes
# about 6 min 20 s.
set -u
vesk=$(realpath "${1:-build/vesk}")
rounds=${2:-3}
shift $(($# > 2 ? 2 : $#))
build=$(dirname "$vesk")
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox wmctrl cc python3 pkg-config
programs_at "$vesk" "$build/vesk-show-passes" "$build/vesk-bench"
scratch
build_timing_library

# One window run inside the virtual X server. Prints "key value" lines: the
# process's processor seconds at the start of the finale and at the round's
# end, its first picture and the passes between, and each thread's share.
cat >"$work/inner.sh" <<'INNER'
set -u
work=$1 music_pass=$2 finale_pass=$3 end_pass=$4
shift 4
. "$VESK_SCRIPT_LIB"
start_window_manager || exit 1
python3 - "$work" "$music_pass" "$finale_pass" "$end_pass" "$@" <<'PY'
import os, signal, subprocess, sys, time
work, music_pass, finale_pass, end_pass = sys.argv[1], *map(int, sys.argv[2:5])
argv = sys.argv[5:]
times = work + "/times"
ticks = os.sysconf("SC_CLK_TCK")
fps = 60

def stat_ticks(path):
    # user + system ticks, past the command name (which may hold spaces)
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])

def first(what):
    try:
        with open(times) as f:
            for line in f:
                name, at = line.split()
                if name == what:
                    return int(at) / 1e9
    except OSError:
        pass
    return None

threads = {}  # tid -> [name, most ticks seen]
def look_at_threads(pid):
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                name = f.read().strip()
            t = stat_ticks("/proc/%d/task/%s/stat" % (pid, tid))
        except OSError:
            continue
        entry = threads.setdefault(tid, [name, 0])
        entry[1] = max(entry[1], t)

def until(moment, pid):
    while True:
        left = moment - time.monotonic()
        if left <= 0:
            return
        look_at_threads(pid)
        time.sleep(min(left, 0.5))

env = dict(os.environ, LD_PRELOAD=work + "/present_times.so", VESK_PRESENT_TIMES=times,
           SDL_AUDIODRIVER="dummy")
start = time.monotonic()
p = subprocess.Popen(argv, env=env, stderr=subprocess.DEVNULL)
stat = "/proc/%d/stat" % p.pid
music = None
while music is None and time.monotonic() - start < 60 and p.poll() is None:
    look_at_threads(p.pid)
    time.sleep(0.05)
    music = first("music")
shown = first("present")
if music is None or shown is None:
    p.kill()
    print("failed no music or no picture")
    sys.exit(0)
finale = music + (finale_pass - music_pass) / fps
until(finale, p.pid)
at_finale = stat_ticks(stat)
end = finale + (end_pass - finale_pass) / fps
until(end, p.pid)
at_end = stat_ticks(stat)
look_at_threads(p.pid)
p.send_signal(signal.SIGKILL)
p.wait()
print("before_finale %.2f" % (at_finale / ticks))
print("credits_round %.2f" % ((at_end - at_finale) / ticks))
print("first_picture %.1f" % ((shown - start) * 1e3))
# The passes from the first picture (the loading frame, pass 0) to the
# finale's first, and the loading screen's among them.
print("passes_before_finale %d" % round((finale - shown) * fps))
print("loading_passes %d" % round((music - shown) * fps))
print("threads " + ", ".join("%s %.2f" % (n, t / ticks)
      for n, t in sorted(threads.values(), key=lambda e: -e[1]) if t > 0))
PY
kill "$wm"
INNER

# The floor's parts, taken just before each window run: the offline passes
# three times (each span's floor is its least disturbed run), and the
# present benchmark.
offline() {
  for n in 1 2 3; do
    "$build/vesk-show-passes" >"$work/offline$n" || { echo "vesk-show-passes failed"; exit 1; }
  done
}
present_ns() {
  "$build/vesk-bench" --benchmark_filter='^(baseline/frame_copy|surface/rgb32_2x)$' \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=json 2>/dev/null |
    python3 -c '
import json, sys
runs = {b["run_name"]: b["cpu_time"] for b in json.load(sys.stdin)["benchmarks"]
        if b.get("aggregate_name") == "median"}
print("%.0f %.0f" % (runs["surface/rgb32_2x"], runs["baseline/frame_copy"]))'
}
field() { awk -v k="$1" -v c="${3:-2}" '$1 == k { print $c }' "$2"; }

echo "vesk --window --fps 60 $*, $rounds rounds, $(nproc) processors;" \
     "load average at start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "floor: the same passes offline, back to back, plus the present benchmark once a pass;"
echo "paced: the same passes offline, each after its wait at 60 a second, beside the window"
printf '%5s  %-13s %7s %6s %6s %6s %6s   %-13s %7s %6s %6s %6s %6s  %s\n' round "before finale" \
  window floor ratio paced ratio "credits round" window floor ratio paced ratio \
  "first picture; threads (s)"
for round in $(seq "$rounds"); do
  offline
  read -r present frame_copy < <(present_ns)
  music_pass=$(field music "$work/offline1")
  finale_pass=$(field row "$work/offline1" 3 | sed -n 9p)
  end_pass=$(field end "$work/offline1")
  # The paced passes run through the same minutes as the window.
  "$build/vesk-show-passes" --paced >"$work/paced" & paced=$!
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$work/inner.sh" "$work" "$music_pass" "$finale_pass" "$end_pass" \
    "$vesk" --window --fps 60 "$@" >"$work/window" 2>/dev/null
  wait "$paced"
  if grep -q '^failed' "$work/window"; then cat "$work/window"; continue; fi
  python3 - "$work" "$present" "$frame_copy" "$round" <<'PY' | tee -a "$work/rows"
import sys
work, present, frame_copy, round_ = sys.argv[1], float(sys.argv[2]) / 1e9, float(sys.argv[3]) / 1e9, sys.argv[4]
window = {l.split(" ", 1)[0]: l.split(" ", 1)[1].strip() for l in open(work + "/window")}

def spans(path):
    """The offline run's processor seconds before the finale (with the
    window's own number of loading passes) and over the credits round."""
    lines = [l.split() for l in open(path)]
    rows = {l[1]: (int(l[2]), float(l[3])) for l in lines if l[0] == "row"}
    prepared = [(int(l[1]), float(l[2])) for l in lines if l[0] == "prepared"][0]
    music = [int(l[1]) for l in lines if l[0] == "music"][0]
    end = [(int(l[1]), float(l[2])) for l in lines if l[0] == "end"][0]
    finale, title = rows["finale"], rows["title"]
    # The loading screen's passes after its first (which prepares the
    # tables) cost alike: the window's run had its own number of them.
    per_loading_pass = (title[1] - prepared[1]) / (title[0] - prepared[0])
    loading_change = int(window["loading_passes"]) - music
    return finale[1] + loading_change * per_loading_pass, end[1] - finale[1], end[0] - finale[0]

runs = [spans("%s/offline%d" % (work, n)) for n in (1, 2, 3)]
offline_a = min(r[0] for r in runs)
offline_b = min(r[1] for r in runs)
round_passes = runs[0][2]
paced_a, paced_b, _ = spans(work + "/paced")
present_a = int(window["passes_before_finale"]) * present
present_b = round_passes * present
floor_a, floor_b = offline_a + present_a, offline_b + present_b
paced_floor_a, paced_floor_b = paced_a + present_a, paced_b + present_b
a, b = float(window["before_finale"]), float(window["credits_round"])
print("%5s  %-13s %7.2f %6.2f %6.2f %6.2f %6.2f   %-13s %7.2f %6.2f %6.2f %6.2f %6.2f  %s ms; %s" % (
    round_, "", a, floor_a, a / floor_a, paced_floor_a, a / paced_floor_a,
    "", b, floor_b, b / floor_b, paced_floor_b, b / paced_floor_b,
    window["first_picture"], window["threads"]))
print("#floor %s: offline %.2f + present %.2f (%.0f us a pass, %.1f frame copies), paced %.2f;"
      " round: offline %.2f + present %.2f, paced %.2f"
      % (round_, offline_a, present_a, present * 1e6, present / frame_copy, paced_a,
         offline_b, present_b, paced_b), file=sys.stderr)
PY
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
if [ -s "$work/rows" ]; then
  printf '%5s  %-13s' median ""
  for column in 2 3 4 5 6; do printf ' %6s' "$(awk -v c=$column '{ print $c }' "$work/rows" | median)"; done
  printf '   %-13s' ""
  for column in 7 8 9 10 11; do printf ' %6s' "$(awk -v c=$column '{ print $c }' "$work/rows" | median)"; done
  echo
fi
echo "load average at end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
