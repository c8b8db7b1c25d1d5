#!/usr/bin/env bash
# What a video capture costs beside the encoder it feeds:
#   bench/capture_cost.sh [build/vesk] [capture options]
# With no options the whole show is recorded, as `vesk --capture show.mp4`
# records it: from the loading screen to the fade after the credits' first
# round (22,288 frames at 60 fps). `--frames 0-3599` (the first minute) is a
# quicker run; a stretch should start at frame 0, as frames before it are
# computed, not written.
#
# For each quality (lossless; web; high at 1080p) the capture's processor
# time (user + system of the show, its feed and ffmpeg together), its wall
# time and its file size, then the same of ffmpeg alone encoding the very
# same frames and sound with the very same arguments, read from named pipes
# that other processes fill (their time is not counted). The frames come from
# the first lossless capture, decoded. Each is run VESK_COST_RUNS times (2 by
# default), interleaved; the table gives the median and the spread (lowest to
# highest) of the processor time, and the capture's time over ffmpeg's alone.
# VESK_COST_QUALITIES="lossless web" leaves high out. Run it under `nice`:
# processor time hardly depends on the machine's load, wall time does.
set -u
vesk=${1:-build/vesk}
shift || true
runs=${VESK_COST_RUNS:-2}
qualities=" ${VESK_COST_QUALITIES:-lossless web high} "
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a capture and keeps the arguments its ffmpeg was started with.
capture() {  # output, then options
  local output=$1 pid encoder=""
  shift
  rm -f "$work/arguments" "$output"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$vesk" --capture "$output" "$@" </dev/null 2>"$work/err" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    # The encoder is a child of the program that time runs.
    encoder=$(pgrep -x ffmpeg -P "$(pgrep -P "$pid" | head -n 1)" 2>/dev/null | head -n 1)
    if [ -n "$encoder" ] && cp "/proc/$encoder/cmdline" "$work/arguments" 2>/dev/null; then break; fi
    sleep 0.2
  done
  wait "$pid" || { echo "capture failed: $(tail -c 300 "$work/err")" >&2; exit 1; }
  [ -s "$work/arguments" ] || { echo "the encoder's arguments were not seen" >&2; exit 1; }
}

# ffmpeg alone: the capture's arguments, its pipes replaced by named pipes.
alone() {  # source video, output, the capture's arguments
  local source=$1 output=$2 kept=$3
  rm -f "$work/picture" "$work/sound" "$output"
  mkfifo "$work/picture" "$work/sound"
  ffmpeg -nostdin -v error -i "$source" -map 0:v -f rawvideo -pix_fmt bgr0 - >"$work/picture" &
  ffmpeg -nostdin -v error -i "$source" -map 0:a -f s16le - >"$work/sound" &
  local arguments=()
  while IFS= read -r -d '' a; do
    case $a in
      pipe:3) a=$work/picture ;;
      pipe:4) a=$work/sound ;;
      file:*) a=file:$output ;;
    esac
    arguments+=("$a")
  done <"$kept"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "${arguments[@]}" </dev/null
  # An encoder that ended early leaves its feeders waiting on the pipes.
  # shellcheck disable=SC2046
  kill $(jobs -p) 2>/dev/null
  wait
}

# One line per run, kept for the table: name, kind, cpu, wall, size in MB.
record() {  # name, kind, file
  local wall user system cpu size
  read -r wall user system <"$work/time"
  cpu=$(echo "$user + $system" | bc -l)
  size=$(echo "$(stat -c %s "$3") / 1000000" | bc -l)
  printf '%s|%s|%.1f|%.1f|%.1f\n' "$1" "$2" "$cpu" "$wall" "$size" >>"$work/runs"
  printf '  %-12s %-13s cpu %7.1f s (user %7.1f, system %5.1f)  wall %7.1f s  size %8.1f MB\n' \
    "$1" "$2" "$cpu" "$user" "$system" "$wall" "$size" >&2
}

source=$work/source.mkv
for run in $(seq "$runs"); do
  echo "run $run of $runs" >&2
  while IFS='|' read -r name extension options; do
    case $qualities in *" ${name%% *} "*) ;; *) continue ;; esac
    output=$work/$name.$extension
    [ "$run" = 1 ] && [ "$name" = lossless ] && output=$source
    # The source must exist before ffmpeg alone can be fed.
    [ -f "$source" ] || [ "$output" = "$source" ] || capture "$source" --quality lossless "$@"
    # Whichever runs first pays more often for memory the system has not
    # touched for a while (x264 asks for huge pages): every other run, ffmpeg
    # alone goes first.
    if [ $((run % 2)) = 0 ] && [ -f "$source" ]; then
      alone "$source" "$work/$name-alone.$extension" "$work/arguments.$name"
      record "$name" "ffmpeg alone" "$work/$name-alone.$extension"
    fi
    # shellcheck disable=SC2086
    capture "$output" $options "$@"
    record "$name" capture "$output"
    cp "$work/arguments" "$work/arguments.$name"
    if [ "$output" != "$source" ] && [ "$name" = lossless ] && ! cmp -s "$output" "$source"; then
      echo "the lossless captures differ: a capture should give the same bytes each time" >&2
      exit 1
    fi
    if [ $((run % 2)) = 1 ]; then
      alone "$source" "$work/$name-alone.$extension" "$work/arguments.$name"
      record "$name" "ffmpeg alone" "$work/$name-alone.$extension"
    fi
    # The same frames and arguments make the same file.
    cmp -s "$output" "$work/$name-alone.$extension" ||
      echo "  $name: ffmpeg alone made other bytes than the capture" >&2
  done <<EOF
lossless|mkv|--quality lossless
web|mp4|
high 1080p|mp4|--video-size 1080p --quality high
EOF
done

# Median and spread of each quality and process.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '%-12s %-13s %9s %15s %9s %10s %8s\n' quality process "cpu (s)" "spread (s)" "wall (s)" "size (MB)" "capture"
for name in lossless web "high 1080p"; do for kind in capture "ffmpeg alone"; do echo "$name|$kind"; done; done | while IFS='|' read -r name kind; do
  rows=$(awk -F'|' -v n="$name" -v k="$kind" '$1 == n && $2 == k' "$work/runs")
  [ -n "$rows" ] || continue
  cpu=$(cut -d'|' -f3 <<<"$rows" | median)
  low=$(cut -d'|' -f3 <<<"$rows" | sort -n | head -n 1)
  high=$(cut -d'|' -f3 <<<"$rows" | sort -n | tail -n 1)
  wall=$(cut -d'|' -f4 <<<"$rows" | median)
  size=$(cut -d'|' -f5 <<<"$rows" | median)
  over=""
  if [ "$kind" = "ffmpeg alone" ]; then
    captured=$(awk -F'|' -v n="$name" '$1 == n && $2 == "capture" { print $3 }' "$work/runs" | median)
    over=$(awk -v c="$captured" -v a="$cpu" 'BEGIN { printf "%+.1f%%", (c / a - 1) * 100 }')
  fi
  printf '%-12s %-13s %9.1f %7.1f - %5.1f %9.1f %10.1f %8s\n' "$name" "$kind" "$cpu" "$low" "$high" "$wall" "$size" "$over"
done
