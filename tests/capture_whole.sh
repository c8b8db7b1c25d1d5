#!/usr/bin/env bash
# A capture with no end records the whole show and stops by itself: Escape
# arrives once the credits have gone round, the finale fades its picture to
# black and its music to silence, and the capture ends with the show. At 25
# frames a second (the music's fade, 1.65 of the volume a pass, reaches
# silence half a second before the end of the 3 s fade-out) it is some
# 10,800 frames.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
scratch

video=$work/whole.mkv
timeout 1200 "$vesk" --capture "$video" --fps 25 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: status $status: $(cat "$work/err")"; exit 1; }
# Not a terminal: the closing summary line alone.
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "more than the summary line: $(head -c 300 "$work/err")"
last=$(sed -n "s/.*captured frames 0-\([0-9]*\) to .*/\1/p" "$work/err")
[ -n "$last" ] || { echo "FAIL: no frames named: $(cat "$work/err")"; exit 1; }
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$video")
[ "$frames" = $((last + 1)) ] || fail "the video has $frames frames, the summary says $((last + 1))"
# The show runs its 100 s and more before the finale, and the credits take
# 56 lines of 4 s and 43 passes each.
[ "$last" -gt $((25 * 100 + 56 * (100 + 43))) ] && [ "$last" -lt $((25 * 130 + 56 * (100 + 43))) ] ||
  fail "the capture ended after frame $last, not after one round of the credits"

# The brightest channel of a frame, as the decoder gives it.
brightest() {
  ffmpeg -v error -i "$video" -vf "select=eq(n\,$1)" -frames:v 1 -f rawvideo -pix_fmt gray - |
    od -An -v -tu1 | tr -s ' ' '\n' | sort -n | tail -n 1
}
# The loudest sample over a stretch of the sound track.
loudest() {  # start in seconds, length in seconds
  ffmpeg -v error -ss "$1" -t "$2" -i "$video" -f s16le -ac 1 - | od -An -v -td2 |
    tr -s ' ' '\n' | sed '/^$/d' | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}
# Before the fade-out the floor is showing; at the end all is black.
[ "$(brightest $((last - 80)))" -gt 60 ] || fail "frame $((last - 80)) is already dark"
[ "$(brightest "$last")" -le 20 ] || fail "the last frame is not black: $(brightest "$last")"
end=$(echo "($last + 1) / 25" | bc -l)
[ "$(loudest "$(echo "$end - 6" | bc -l)" 1)" -gt 1000 ] || fail "no music 6 s before the end"
[ "$(loudest "$(echo "$end - 0.3" | bc -l)" 0.3)" -le 8 ] || fail "the music has not faded to silence at the end"

finish "a capture without an end ended after frame $last, faded to black and silence"
