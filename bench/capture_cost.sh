#!/usr/bin/env bash
# What a video capture costs beside the encoder it feeds:
#   bench/capture_cost.sh [build/vesk] [capture options, e.g. --frames 0-3599]
# For each quality (web; high at 1080p; lossless) the capture's processor time
# (the show, its feed and ffmpeg together), its wall time and its file size,
# then ffmpeg alone encoding the very same frames and sound with the very same
# arguments, read from named pipes that other processes fill (their time is
# not counted). The frames come from the lossless capture, decoded. A stretch
# should start at frame 0: frames before it are computed, not written.
set -u
vesk=${1:-build/vesk}
shift || true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a capture and keeps the arguments its ffmpeg was started with.
capture() {  # output, then options
  local output=$1 pid encoder=""
  shift
  rm -f "$work/arguments"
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
alone() {  # source video, output
  local source=$1 output=$2
  rm -f "$work/picture" "$work/sound"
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
  done <"$work/arguments"
  /usr/bin/time -f "%e %U %S" -o "$work/time" "${arguments[@]}" </dev/null
  # An encoder that ended early leaves its feeders waiting on the pipes.
  kill $(jobs -p) 2>/dev/null
  wait
}

report() {  # name, file
  read -r wall user system <"$work/time"
  printf '%-28s cpu %8.1f s  wall %8.1f s  size %8.1f MB\n' "$1" "$(echo "$user + $system" | bc -l)" "$wall" \
    "$(echo "$(stat -c %s "$2") / 1000000" | bc -l)"
}

source=$work/lossless.mkv
capture "$source" --quality lossless "$@"
report "lossless: capture" "$source"
alone "$source" "$work/lossless-alone.mkv"
report "lossless: ffmpeg alone" "$work/lossless-alone.mkv"
while IFS='|' read -r name extension options; do
  # VESK_COST_QUALITIES="web" leaves the others out.
  case " ${VESK_COST_QUALITIES:-web high} " in *" ${name%% *} "*) ;; *) continue ;; esac
  # shellcheck disable=SC2086
  capture "$work/$name.$extension" $options "$@"
  report "$name: capture" "$work/$name.$extension"
  alone "$source" "$work/$name-alone.$extension"
  report "$name: ffmpeg alone" "$work/$name-alone.$extension"
done <<EOF
web|mp4|
high 1080p|mp4|--video-size 1080p --quality high
EOF
