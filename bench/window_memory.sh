#!/usr/bin/env bash
# The resident memory of a window run: `vesk --window --renderer surface` (or
# the options given) under a virtual X server of 1920 x 1080 with openbox, so
# that the default window is 2x (1280 x 960), sound on SDL's dummy device
# (SDL_AUDIODRIVER overrides it). For each round: the peak (VmHWM) and the
# resident memory after S seconds (VmRSS), and where it lies, from
# /proc/PID/smaps: the program and its libraries (file-backed), the heap, the
# X shared-memory surface, the stacks, and every anonymous mapping of 512 kB
# or more, at the largest resident size seen (sampled every 20 ms) and at the
# end. Then the medians over the rounds, with the machine's load.
#
# Usage: bench/window_memory.sh [path/to/vesk] [seconds, default 30] [rounds, default 3] [vesk options...]
# (default options: --window --renderer surface). A measurement, not a test.
set -u
vesk=${1:-$(dirname "$0")/../build/vesk}
seconds=${2:-30}
rounds=${3:-3}
shift $(($# > 3 ? 3 : $#))
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--window --renderer surface)
. "$(dirname "$0")/lib.sh"
needs xvfb-run openbox wmctrl python3
programs_at "$vesk"
vesk=$(realpath "$vesk")
scratch

cat >"$work/sample.py" <<'PY'
import re, sys, time
pid, seconds = int(sys.argv[1]), float(sys.argv[2])

def status():
    text = open(f"/proc/{pid}/status").read()
    return {k: int(v) for k, v in re.findall(r"^(VmRSS|VmHWM):\s+(\d+) kB", text, re.M)}

def parts():
    """Resident kB by kind, and the anonymous mappings of 512 kB or more."""
    kinds, anon, current = {}, [], None
    for line in open(f"/proc/{pid}/smaps"):
        fields = line.split()
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            lo, hi = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            if name.startswith("/SYSV"):
                kind = "X shared-memory surface"
            elif name == "[heap]":
                kind = "heap"
            elif name.startswith("[stack"):
                kind = "stacks"
            elif name.startswith("/"):
                kind = "program and libraries (files)"
            elif name == "":
                kind = "anonymous"
            else:
                kind = "other"
            current = [kind, (hi - lo) // 1024, 0]
        elif fields[0] == "Rss:" and current is not None:
            current[2] = int(fields[1])
            kinds[current[0]] = kinds.get(current[0], 0) + current[2]
            if current[0] == "anonymous" and current[2] >= 512:
                anon.append((current[1], current[2]))
    return kinds, sorted(anon, key=lambda a: -a[1])

peak_rss, peak_parts, last_snapshot = 0, None, 0
start = time.monotonic()
while time.monotonic() - start < seconds:
    try:
        rss = status()["VmRSS"]
        if rss > peak_rss:
            peak_rss = rss
            if rss - last_snapshot >= 256 or peak_parts is None:
                peak_parts, last_snapshot = parts(), rss
    except (OSError, KeyError):
        print("ended early"); sys.exit(1)
    time.sleep(0.02)
end = status()
end_parts = parts()

def mb(kb):
    return "%6.1f" % (kb / 1024)

print("peak %s MB (VmHWM; largest sampled %s), after %g s %s MB" %
      (mb(end["VmHWM"]).strip(), mb(peak_rss).strip(), seconds, mb(end["VmRSS"]).strip()))
print("  %-40s %8s %8s" % ("MB resident", "at peak", "after"))
for kind in ["program and libraries (files)", "X shared-memory surface", "heap", "stacks",
             "anonymous", "other"]:
    a, b = peak_parts[0].get(kind, 0), end_parts[0].get(kind, 0)
    if a or b:
        print("  %-40s %8s %8s" % (kind, mb(a), mb(b)))
for label, (_, anon) in (("at peak", peak_parts), ("after", end_parts)):
    print("  anonymous mappings %s (size/resident MB): %s" %
          (label, ", ".join("%.1f/%.1f" % (s / 1024, r / 1024) for s, r in anon)))
print("RESULT %d %d" % (end["VmHWM"], end["VmRSS"]))
PY

cat >"$work/inner" <<'INNER'
set -u
work=$1 seconds=$2
shift 2
. "$VESK_SCRIPT_LIB"
start_window_manager || exit 1
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$@" 2>/dev/null & pid=$!
python3 "$work/sample.py" "$pid" "$seconds"
kill -TERM "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
kill "$wm" 2>/dev/null
INNER

echo "vesk ${options[*]}: $rounds rounds of $seconds s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  echo "round $round:"
  xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/inner" "$work" "$seconds" "$vesk" \
    "${options[@]}" | tee -a "$work/results" | grep -v '^RESULT' | sed 's/^/  /'
done
grep '^RESULT' "$work/results" | python3 -c '
import sys
rows = [list(map(int, l.split()[1:])) for l in sys.stdin]
if rows:
    med = lambda v: sorted(v)[len(v) // 2]
    print("median over %d rounds: peak %.1f MB, after %.1f MB (peaks %s)" % (
        len(rows), med([r[0] for r in rows]) / 1024, med([r[1] for r in rows]) / 1024,
        " ".join("%.1f" % (r[0] / 1024) for r in rows)))'
echo "load average afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
