#!/usr/bin/env bash
# Captures that go wrong or are cut short: nothing hangs, nothing is lost.
# An encoder that ends early or takes nothing (a full disk, a killed or
# stopped ffmpeg) ends the capture with status 1; SIGINT and SIGTERM end it
# at the frame being made with complete files (130, 143), a second signal at
# once; frames that never exist, an earlier capture in the way and bad
# arguments are refused with one line.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
mounted=""
# A disk mounted for the test, and encoders the capture left behind.
leftovers() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  pkill -KILL -f "^ffmpeg .*$work" 2>/dev/null
}
scratch leftovers
# The encoder the capture $1 started (its only child called ffmpeg).
encoder_of() {
  local pid=""
  for _ in $(seq 100); do
    pid=$(pgrep -P "$1" -x ffmpeg | head -n 1)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  echo "$pid"
}
# Waits until folder $1 holds at least $2 frames.
frames_appear() {
  for _ in $(seq 300); do
    [ "$(find "$1" -name 'frame-*.png' 2>/dev/null | wc -l)" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
little_endian32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }

# --- bad arguments: status 2, one line, nothing written --------------------
long=$(head -c 100000 /dev/zero | tr '\0' 7)
while IFS='|' read -r name expected args; do
  eval "set -- $args"
  "$vesk" "$@" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: not one line: $(head -c 300 "$work/err")"
  [ "$(wc -c <"$work/err")" -lt 400 ] || fail "$name: a line of $(wc -c <"$work/err") bytes"
done <<EOF
newline in a number|2|--fps \$'6\\n0'
escape in a key|2|--capture "\$work/never" --press \$'1:e\\x1b[2Jsc'
huge argument|2|--capture "\$work/never" --seconds "\$long"
newline in an option|2|\$'--bo\\ngus'
AVI file|2|--capture "\$work/show.avi" --seconds 1
EOF
grep -q '\.mp4.*\.mkv.*\.webm.*\.mov' "$work/err" || fail "show.avi: the accepted types are not named: $(cat "$work/err")"
[ -e "$work/never" ] || [ -e "$work/show.avi" ] && fail "a refused command line wrote something"

# --- frames that never exist: status 1 and one line -------------------------
while IFS='|' read -r name last args; do
  eval "set -- $args"
  "$vesk" --capture "$work/none" "$@" >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
  grep -q "ended at frame $last, before frame 100" "$work/err" || fail "$name: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: not one line"
  [ -e "$work/none" ] && fail "$name: left $(ls "$work/none")"
done <<EOF
an end before the range|59|--frames 100-200 --seconds 1
Escape before the range|21|--frames 100-200 --press 20:esc
EOF

# --- an earlier capture in the way ------------------------------------------
"$vesk" --capture "$work/again" --frames 0-9 2>/dev/null || fail "the first capture failed"
echo notes >"$work/again/notes.txt"
"$vesk" --capture "$work/again" --frames 3-5 >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q -- --overwrite "$work/err" ||
  fail "a second capture into the same folder: status $status, $(cat "$work/err")"
[ "$(ls "$work/again" | wc -l)" -eq 12 ] || fail "the refused capture changed the folder: $(ls "$work/again")"
"$vesk" --capture "$work/again" --frames 3-5 --overwrite 2>"$work/err" || fail "--overwrite failed: $(cat "$work/err")"
[ "$(cd "$work/again" && ls | tr '\n' ' ')" = "frame-00003.png frame-00004.png frame-00005.png music.wav notes.txt " ] ||
  fail "--overwrite left: $(ls "$work/again" | tr '\n' ' ')"
[ "$(stat -c %s "$work/again/music.wav")" -eq $((44 + 3 * 735 * 4)) ] || fail "--overwrite: music.wav is not the new run's"
"$vesk" --capture "$work/again.mkv" --frames 0-2 2>/dev/null || fail "the first video failed"
"$vesk" --capture "$work/again.mkv" --frames 0-5 >/dev/null 2>"$work/err"
[ $? -eq 2 ] || fail "a second video onto the same file was not refused"
"$vesk" --capture "$work/again.mkv" --frames 0-5 --overwrite 2>/dev/null || fail "--overwrite of a video failed"
[ "$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -select_streams v -of csv=p=0 "$work/again.mkv")" = 6 ] ||
  fail "--overwrite of a video did not make the new one"

# --- SIGINT and SIGTERM: the capture ends at the frame being made -----------
while IFS='|' read -r signal expected target; do
  rm -rf "${work:?}/cut" "$work/cut.mp4" "$work/err"
  "$vesk" --capture "$work/$target" --seconds 200 2>"$work/err" & pid=$!
  if [ "$target" = cut ]; then
    frames_appear "$work/cut" 30 || fail "$target: no frames appeared"
  else
    encoder_of "$pid" >/dev/null
    sleep 2
  fi
  kill -s "$signal" "$pid"
  ends_within "$pid" 300 || { fail "$signal $target: still running after 30 s"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$signal $target: status $status, not $expected: $(cat "$work/err")"
  last=$(sed -n 's/.*stopped by SIG[A-Z]* at frame \([0-9]*\);.*/\1/p' "$work/err")
  [ -n "$last" ] || { fail "$signal $target: no frame named: $(cat "$work/err")"; continue; }
  if [ "$target" = cut ]; then
    count=$(find "$work/cut" -name 'frame-*.png' | wc -l)
    [ "$count" -eq $((last + 1)) ] || fail "$signal: $count frames, not $((last + 1))"
    wav=$work/cut/music.wav
    size=$(stat -c %s "$wav")
    [ "$(little_endian32 "$wav" 4)" -eq $((size - 8)) ] &&
      [ "$(little_endian32 "$wav" 40)" -eq $((size - 44)) ] &&
      [ $((size - 44)) -eq $(((last + 1) * 735 * 4)) ] ||
      fail "$signal: music.wav of $size bytes says $(little_endian32 "$wav" 40) for $((last + 1)) frames"
  else
    # Both streams as long as the frames written, within one frame.
    lengths=$(ffprobe -v error -count_frames -show_entries stream=codec_type,duration,nb_read_frames \
              -of csv=p=0 "$work/cut.mp4")
    video=$(echo "$lengths" | awk -F, '$1 == "video" { print $2 }')
    audio=$(echo "$lengths" | awk -F, '$1 == "audio" { print $2 }')
    frames=$(echo "$lengths" | awk -F, '$1 == "video" { print $3 }')
    [ "$frames" = $((last + 1)) ] || fail "$signal mp4: $frames frames, not $((last + 1))"
    awk -v v="$video" -v a="$audio" -v n="$((last + 1))" \
      'BEGIN { d = v - a; if (d < 0) d = -d; e = v - n / 60; if (e < 0) e = -e;
               exit !(v > 0 && a > 0 && d <= 1 / 60 + 1e-6 && e <= 1 / 60 + 1e-6) }' ||
      fail "$signal mp4: video $video s, sound $audio s for $((last + 1)) frames"
  fi
done <<EOF
INT|130|cut
TERM|143|cut.mp4
EOF

# --- the encoder fails: status 1 within a bounded time ----------------------
while IFS='|' read -r name action; do
  rm -f "$work/enc.mp4"
  start=$(date +%s)
  VESK_ENCODER_TIMEOUT=2 "$vesk" --capture "$work/enc.mp4" --seconds 200 >/dev/null 2>"$work/err" & pid=$!
  encoder=$(encoder_of "$pid")
  sleep 1
  kill -s "$action" "$encoder"
  ends_within "$pid" 300 || { fail "$name: still running after 30 s"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  kill -KILL "$encoder" 2>/dev/null
  [ "$status" -eq 1 ] || fail "$name: status $status, not 1"
  grep -q "vesk: ffmpeg" "$work/err" || fail "$name: nothing named ffmpeg: $(cat "$work/err")"
  echo "$name: status $status after $(($(date +%s) - start)) s: $(tr '\r' '\n' <"$work/err" | tail -n 1)"
done <<EOF
ffmpeg sent SIGTERM|TERM
ffmpeg sent SIGINT|INT
ffmpeg stopped|STOP
ffmpeg killed|KILL
EOF

# A second signal ends at once, even while the capture waits for its encoder.
"$vesk" --capture "$work/wait.mp4" --seconds 200 >/dev/null 2>&1 & pid=$!
encoder=$(encoder_of "$pid")
sleep 1
kill -STOP "$encoder"
sleep 0.5
kill -INT "$pid"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the first SIGINT did not wait for the encoder"
kill -INT "$pid"
ends_within "$pid" 20 || { fail "a second SIGINT did not end the capture at once"; kill -KILL "$pid"; }
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "after a second SIGINT the status was $status, not 130"
kill -KILL "$encoder" 2>/dev/null

# --- a full disk, twenty times: each run ends with status 1 -----------------
# A small tmpfs where mounting is allowed; elsewhere an output that is
# /dev/full.
mkdir "$work/disk"
if mount -t tmpfs -o size=256k tmpfs "$work/disk" 2>/dev/null; then
  mounted=$work/disk
  output=$work/disk/v.mp4
else
  output=$work/disk/v.mp4
  ln -s /dev/full "$output"
fi
start=$(date +%s)
for run in $(seq 20); do
  [ -n "$mounted" ] && rm -f "$output"
  VESK_ENCODER_TIMEOUT=2 timeout 60 "$vesk" --capture "$output" --seconds 120 >/dev/null 2>"$work/err"
  status=$?
  if [ "$status" -ne 1 ]; then
    fail "full disk, run $run: status $status: $(tr '\r' '\n' <"$work/err" | tail -n 1)"
    break
  fi
done
echo "full disk ($([ -n "$mounted" ] && echo tmpfs || echo /dev/full)): 20 runs in $(($(date +%s) - start)) s," \
     "the last said: $(tr '\r' '\n' <"$work/err" | tail -n 1)"

# --- a disk that fills as the capture ends: only whole files are left -------
# The file's end cannot be written (ffmpeg itself may still end with status
# 0): the capture fails and removes what it made. A folder keeps its whole
# frames and the sound so far, its header stating the size it has.
if [ -n "$mounted" ]; then
  while IFS='|' read -r name target; do
    rm -rf "${mounted:?}"/*
    head -c 57344 /dev/zero >"$mounted/filler"
    timeout 300 "$vesk" --capture "$mounted/$target" --seconds 11 >/dev/null 2>"$work/err"
    status=$?
    said=$(tr '\r' '\n' <"$work/err" | tail -n 1)
    [ "$status" -eq 1 ] || fail "full at the end, $name: status $status: $said"
    grep -q "No space left on device" "$work/err" || fail "full at the end, $name: no reason given: $said"
    left=$(cd "$mounted" && find . -type f ! -name filler | sort)
    case $target in
      *.*)
        [ -z "$left" ] || fail "full at the end, $name: left $left"
        grep -q "removed" "$work/err" || fail "full at the end, $name: the message does not say the video was removed: $said"
        ;;
      *)
        echo "$left" | grep -q '\.part$' && fail "full at the end, $name: left unfinished files: $left"
        for png in "$mounted/$target"/frame-*.png; do
          pngtopnm "$png" >/dev/null 2>&1 || { fail "full at the end, $name: $(basename "$png") is not whole"; break; }
        done
        wav=$mounted/$target/music.wav
        if [ -f "$wav" ]; then
          size=$(stat -c %s "$wav")
          [ "$(little_endian32 "$wav" 4)" -eq $((size - 8)) ] &&
            [ "$(little_endian32 "$wav" 40)" -eq $((size - 44)) ] && [ $(((size - 44) % 4)) -eq 0 ] ||
            fail "full at the end, $name: music.wav of $size bytes says $(little_endian32 "$wav" 40)"
        else
          fail "full at the end, $name: no music.wav beside the frames"
        fi
        ;;
    esac
  done <<EOF
mp4|x.mp4
mkv|x.mkv
mov|x.mov
webm|x.webm
folder|frames
EOF
  umount "$mounted" && mounted=""
else
  echo "SKIP: full at the end: cannot mount a small tmpfs here (needs root)"
fi
# A video written into a device that takes nothing.
for type in mkv webm mp4; do
  ln -sf /dev/full "$work/full.$type"
  VESK_ENCODER_TIMEOUT=10 timeout 60 "$vesk" --capture "$work/full.$type" --seconds 2 >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "/dev/full as .$type: status $status: $(cat "$work/err")"
done

# --- --overwrite replaces an earlier capture only with a new one ------------
while IFS='|' read -r name target; do
  rm -rf "${work:?}/keep" "$work/keep.mkv"
  "$vesk" --capture "$work/$target" --frames 0-2 2>/dev/null || fail "$name: the first capture failed"
  before=$(cd "$work" && find "$target" -type f -exec md5sum {} + | sort)
  "$vesk" --capture "$work/$target" --frames 100-200 --seconds 1 --overwrite >/dev/null 2>&1
  status=$?
  after=$(cd "$work" && find "$target" -type f -exec md5sum {} + | sort)
  [ "$status" -eq 1 ] || fail "$name: a run that writes nothing ended with $status"
  [ "$before" = "$after" ] || fail "$name: a run that wrote nothing changed the earlier capture: $after"
  [ -z "$(find "$work" -name 'keep*.part')" ] || fail "$name: left $(find "$work" -name 'keep*.part')"
done <<EOF
a folder|keep
a video|keep.mkv
EOF

finish "captures end cleanly, whatever happens to them"
