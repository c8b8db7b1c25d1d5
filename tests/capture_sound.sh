#!/usr/bin/env bash
# Captures with the music: music.wav beside the frames, starting with the
# frame whose pass fills the loading bar; videos through ffmpeg with picture
# and sound, whatever characters their path holds.
set -u
vesk=$1
. "$(dirname "$0")/lib.sh"
scratch

# The colour of pixel (x, y) of a PNG frame as "r g b".
pixel() {
  pngtopnm "$1" | tail -c +$((15 + ($3 * 640 + $2) * 3 + 1)) | head -c 3 | od -An -tu1 | xargs
}
# How many bytes in a stretch of a file are not zero.
nonzero_bytes() {  # file, first byte, byte count
  tail -c +$(($2 + 1)) "$1" | head -c "$3" | tr -d '\0' | wc -c
}

# At 10 frames a second the bar is full within 14 s: 140 frames, 4410
# samples (17640 bytes) of sound each.
"$vesk" --capture "$work/run" --seconds 14 --fps 10 2>"$work/err" || fail "capture failed: $(cat "$work/err")"
wav="$work/run/music.wav"
[ "$(stat -c %s "$wav" 2>/dev/null)" = $((44 + 140 * 17640)) ] || fail "music.wav is not 140 frames of sound"
[ "$(head -c 4 "$wav")" = RIFF ] || fail "music.wav is not a WAV file"
full=""
for n in $(seq 10 139); do
  if [ "$(pixel "$(printf '%s/run/frame-%05d.png' "$work" "$n")" 607 440)" != "0 0 0" ]; then
    full=$n
    break
  fi
done
if [ -z "$full" ]; then
  fail "the loading bar never filled"
else
  # The pass that fills the bar starts the music and still shows the old bar.
  start=$((full - 1))
  [ "$(nonzero_bytes "$wav" 44 $((start * 17640)))" -eq 0 ] || fail "sound before frame $start"
  [ "$(nonzero_bytes "$wav" $((44 + start * 17640)) 17640)" -gt 1000 ] ||
    fail "no music in frame $start, whose pass filled the bar"

  # In a video from five frames before that one, the music is heard half a
  # second in (within the encoder's smear of a few milliseconds); Matroska is
  # the container most easily put out of step.
  "$vesk" --capture "$work/sync.mkv" --fps 10 --frames $((start - 5))-$((start + 10)) 2>/dev/null ||
    fail "the sync video failed"
  onset=$(ffmpeg -v error -i "$work/sync.mkv" -f s16le -ac 1 -ar 44100 - 2>/dev/null | od -An -v -td2 -w2 |
          awk '{ if ($1 > 300 || $1 < -300) { print NR - 1; exit } }')
  [ -n "$onset" ] && [ "$onset" -gt $((22050 - 441)) ] && [ "$onset" -lt $((22050 + 441)) ] ||
    fail "the video's music starts at sample ${onset:-never}, not about 22050"
fi

# Muted: frames, no sound.
"$vesk" --capture "$work/muted" --seconds 1 --silent 2>/dev/null || fail "a silent capture failed"
[ -f "$work/muted/frame-00000.png" ] || fail "a silent capture wrote no frames"
[ -e "$work/muted/music.wav" ] && fail "a silent capture wrote music.wav"

# A video whose path would mean something to a shell: taken literally.
video="$work/it's a \"show\"; rm -rf \$HOME & \$(echo x) \`y\`.mp4"
"$vesk" --capture "$video" --seconds 3 --fps 30 --scale 2 2>"$work/err" ||
  fail "video capture failed: $(cat "$work/err")"
[ "$(find "$work" -maxdepth 1 -name '*.mp4' | wc -l)" -eq 1 ] && [ -f "$video" ] ||
  fail "the video is not at its literal path: $(ls "$work")"
probe() { ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of csv=p=0 "$video"; }
[ "$(probe v:0 nb_read_frames,width,height)" = "1280,960,90" ] ||
  fail "video stream is $(probe v:0 nb_read_frames,width,height), not 90 frames of 1280x960"
audio=$(probe a:0 codec_type,sample_rate,channels,duration)
case "$audio" in
  audio,44100,2,3.0*|audio,44100,2,2.99*) ;;
  *) fail "no three-second stereo sound track: '$audio'" ;;
esac
"$vesk" --capture "$work/mute.mkv" --seconds 1 --silent 2>/dev/null || fail "a silent video capture failed"
[ -z "$(ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 "$work/mute.mkv")" ] ||
  fail "a silent video has a sound track"

# Without ffmpeg a video capture says so and ends with status 1.
env PATH=/nonexistent "$vesk" --capture "$work/none.mp4" --seconds 1 >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "without ffmpeg the status was $status, not 1"
grep -q ffmpeg "$work/err" || fail "without ffmpeg nothing named it: $(cat "$work/err")"
[ -e "$work/none.mp4" ] && fail "a video appeared without ffmpeg"

finish "captures carry the music, in step"
