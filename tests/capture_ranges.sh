#!/usr/bin/env bash
# Which frames a capture writes: from a start point --seconds is the length
# recorded from there; --frames takes single frames and ranges in one list;
# ranges that are never reached say which frames were asked for.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
needs ffmpeg ffprobe pngtopnm
scratch
names() { (cd "$1" && ls | tr '\n' ' '); }
# The RGB bytes of a PNG frame.
png_pixels() { pngtopnm "$1" | tail -c $((640 * 480 * 3)); }

# --- three seconds from 20 s: 180 frames from frame 1200 --------------------
"$vesk" --capture "$work/from20.mp4" --start 20 --seconds 3 </dev/null 2>"$work/err" ||
  fail "--start 20 --seconds 3: $(cat "$work/err")"
grep -q "captured frames 1200-1379 to" "$work/err" || fail "--start 20 --seconds 3 said: $(cat "$work/err")"
probe=$(ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames,duration -of csv=p=0 \
        "$work/from20.mp4" </dev/null | tr '\n' ' ')
[ "$probe" = "video,3.000000,180 audio,3.000000,130 " ] || fail "--start 20 --seconds 3 holds: $probe"
# Its first picture is frame 1200 itself: in a lossless video, to the bit.
"$vesk" --capture "$work/from20.mkv" --start 20 --seconds 0.05 --quality lossless --silent </dev/null 2>/dev/null ||
  fail "the lossless capture from 20 s failed"
"$vesk" --capture "$work/one" --frames 1200 --silent </dev/null 2>/dev/null || fail "--frames 1200 failed"
ffmpeg -nostdin -v error -i "$work/from20.mkv" -frames:v 1 -f rawvideo -pix_fmt rgb24 - >"$work/first.rgb"
png_pixels "$work/one/frame-01200.png" | cmp -s - "$work/first.rgb" ||
  fail "the first frame from --start 20 is not frame 1200"
# And from a scene: its first frame, then the seconds asked for.
"$vesk" --capture "$work/rings" --start rings --seconds 0.5 --silent </dev/null 2>"$work/err" ||
  fail "--start rings: $(cat "$work/err")"
first=$(cd "$work/rings" && ls | head -n 1 | sed -n 's/^frame-0*\([0-9][0-9]*\)\.png$/\1/p')
[ -n "$first" ] && [ "$(ls "$work/rings" | wc -l)" -eq 30 ] &&
  [ "$(cd "$work/rings" && ls | tail -n 1)" = "$(printf 'frame-%05d.png' $((first + 29)))" ] ||
  fail "--start rings --seconds 0.5 wrote $(ls "$work/rings" | wc -l) frames from '$first'"

# --- lists of frames ---------------------------------------------------------
"$vesk" --capture "$work/list" --frames 850,3300,5700-5702 </dev/null 2>"$work/err" ||
  fail "--frames 850,3300,5700-5702: $(cat "$work/err")"
[ "$(names "$work/list")" = "frame-00850.png frame-03300.png frame-05700.png frame-05701.png frame-05702.png music.wav " ] ||
  fail "--frames 850,3300,5700-5702 wrote: $(names "$work/list")"
grep -q "captured frames 850, 3300, 5700-5702 to" "$work/err" || fail "the list's summary: $(cat "$work/err")"
[ "$(stat -c %s "$work/list/music.wav")" -eq $((44 + 5 * 735 * 4)) ] || fail "the list's music.wav is not 5 frames long"
# Each the very file a capture of that frame alone writes.
"$vesk" --capture "$work/alone" --frames 3300-3300 </dev/null 2>/dev/null || fail "--frames 3300-3300 failed"
cmp -s "$work/list/frame-03300.png" "$work/alone/frame-03300.png" || fail "frame 3300 of the list differs"
# In a video they follow each other, the sound of each with it.
"$vesk" --capture "$work/list.mp4" --frames 0-9,100,200-204 </dev/null 2>/dev/null || fail "a video of a list failed"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 \
         "$work/list.mp4" </dev/null)
[ "$frames" = 16 ] || fail "a video of --frames 0-9,100,200-204 has $frames frames"

# --- frames that never come: status 1, and the frames really asked for ---------
# name|status|arguments|what the message says
while IFS='|' read -r name expected args message; do
  eval "set -- $args"
  "$vesk" --capture "$work/none" "$@" </dev/null >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, not $expected"
  grep -qF -- "$message" "$work/err" || fail "$name: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$name: not one line: $(cat "$work/err")"
  [ -e "$work/none" ] && { fail "$name: left $(ls "$work/none")"; rm -rf "$work/none"; }
done <<EOF
an end before a range|1|--frames 100-200 --seconds 1|the show ended at frame 59, before frame 100: nothing written
Escape before a list|1|--frames 300,400-500 --press 20:esc|the show ended at frame 21, before frame 300: nothing written
Escape before a start time|1|--start 20 --seconds 3 --press 100:esc|the show ended at frame 101, before frame 1200: nothing written
Escape before a start time, slower|1|--start 20 --fps 24 --press 100:esc|the show ended at frame 101, before frame 480: nothing written
Escape before a range after the start|1|--start 1 --frames 300-400 --press 200:esc|the show ended at frame 201, before frame 300: nothing written
Escape before a start scene|1|--start title --press 20:esc|the show ended at frame 21, before the first frame of title: nothing written
Escape before a start scene and a range|1|--start title --frames 50-900 --press 20:esc|the show ended at frame 21, before frame 50 or the first of title, if later: nothing written
a range ending before the start reached|1|--start 1 --frames 10-20,2000 --press 200:esc|the show ended at frame 201, before frame 2000: nothing written
frames before a start time|1|--start 20 --frames 0-100|--frames ends at frame 100, before the start point, frame 1200: nothing written
frames before a start scene|1|--start bump --frames 0-100|--frames ended at frame 100, before the first frame of bump: nothing written
EOF

finish "captures write the frames asked for, and name them when they never come"
