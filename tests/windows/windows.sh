#!/usr/bin/env bash
# The Windows build under Wine (Debian's wine64) against this Linux build:
# the same frames and the same music.wav for a table of captures across every
# scene at 30, 60 and 144 frames a second and with keys pressed; the same
# hash of every frame up to the finale and of the music from the pass
# record; --help and a bad option on the terminal, with their exit status; a
# video capture's feed, the very bytes Linux gives ffmpeg (a stand-in encoder,
# as Debian has no ffmpeg that runs under Wine); and a window under a virtual
# X server that shows the loading frame, the title scene's frames and the
# show's name as its title.
#   windows.sh VESK  (VESK_WINDOWS_BUILD: the Windows build folder,
#                     VESK_BINARY_DIR: this build's folder)
set -u
vesk=$1
windows=${VESK_WINDOWS_BUILD:?}
binary=${VESK_BINARY_DIR:?}
exe=$windows/vesk.exe
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
for tool in "$wine" xvfb-run xwd xwdtopnm pamdepth pamcut pngtopnm xdotool cmp md5sum; do
  command -v "$tool" >/dev/null || { echo "needs $tool (tools/deps.sh windows installs it)"; exit 1; }
done
[ -f "$exe" ] || { echo "no $exe: run ./windows.sh --build"; exit 1; }
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)
. "$(dirname "$0")/../lib.sh"
# shellcheck disable=SC2016  # read when the script ends
scratch 'WINEPREFIX=$work/wine "$wineserver" -k >/dev/null 2>&1'

# A Wine of its own for this run, quiet, without the optional .NET and HTML
# runtimes it would offer to install.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot --init >/dev/null 2>&1 || { echo "FAIL: wineboot: Wine does not start"; exit 1; }
# One Wine server for every run: each run started as the last one's server
# was winding down could be refused by it.
"$wineserver" -p >/dev/null 2>&1
windows_run() { "$wine" "$exe" "$@"; }

# --- the same captures -------------------------------------------------------
# fps, frames, further options: one frame or two in every scene (loading,
# title, bump, rings, ball, waves, tunnel, rotozoom, finale) at each pace, and
# keys: Tab and Escape in the finale, Escape ending a scene early.
captures=(
  "60 0-1"
  "60 850-851"
  "60 1700-1700"
  "60 2500-2500"
  "60 3300-3301"
  "60 4100-4100"
  "60 4900-4900"
  "60 5700-5701"
  "60 6440-6440"
  "30 425-425"
  "30 850-850"
  "30 1250-1251"
  "30 1650-1650"
  "30 2050-2050"
  "30 2450-2450"
  "30 2850-2850"
  "30 3220-3221"
  "144 2040-2040"
  "144 4080-4080"
  "144 6000-6000"
  "144 7920-7921"
  "144 9840-9840"
  "144 11760-11760"
  "144 13680-13680"
  "144 15460-15460"
  "60 6600-6601 --press 6300:tab,6400:tab,6500:esc"
  "60 998-1001 --press 1000:esc"
)
n=0
for row in "${captures[@]}"; do
  read -r fps frames options <<<"$row"
  n=$((n + 1))
  # shellcheck disable=SC2086
  "$vesk" --capture "$work/linux-$n" --fps "$fps" --frames "$frames" $options >/dev/null 2>&1
  linux_status=$?
  # shellcheck disable=SC2086
  windows_run --capture "$(printf 'Z:%s' "$work/windows-$n" | tr / '\\')" --fps "$fps" \
    --frames "$frames" $options >"$work/out" 2>&1
  status=$?
  [ "$status" -eq "$linux_status" ] ||
    { fail "$row: status $status under Wine, $linux_status on Linux: $(head -c 300 "$work/out")"; continue; }
  [ "$linux_status" -eq 0 ] || continue
  files=$(cd "$work/linux-$n" && ls)
  [ -n "$files" ] || { fail "$row: the Linux capture wrote nothing"; continue; }
  [ "$files" = "$(cd "$work/windows-$n" && ls)" ] ||
    { fail "$row: other files: $(cd "$work/windows-$n" && ls | tr '\n' ' ')"; continue; }
  for file in $files; do
    cmp -s "$work/linux-$n/$file" "$work/windows-$n/$file" || fail "$row: $file differs"
  done
  rm -rf "$work/linux-$n" "$work/windows-$n"
done

# --- every frame up to the finale, and the music ------------------------------
record=$binary/vesk-pass-record
if [ -x "$record" ] && [ -f "$windows/vesk-pass-record.exe" ]; then
  "$record" | grep -E '^(hash|music)' >"$work/linux-record"
  "$wine" "$windows/vesk-pass-record.exe" | tr -d '\r' | grep -E '^(hash|music)' >"$work/windows-record"
  [ -s "$work/linux-record" ] || fail "the pass record gave no hashes"
  if ! cmp -s "$work/linux-record" "$work/windows-record"; then
    fail "the pass record differs: $(diff "$work/linux-record" "$work/windows-record" | head -n 4 | tr '\n' ' ')"
  fi
else
  echo "(no pass record on one side: every-frame hashes not compared)"
fi

# --- the command line ---------------------------------------------------------
"$vesk" --help >"$work/linux-help"
windows_run --help >"$work/windows-help" 2>"$work/windows-help-err"
status=$?
[ "$status" -eq 0 ] || fail "--help: status $status: $(head -c 300 "$work/windows-help-err")"
tr -d '\r' <"$work/windows-help" | cmp -s - "$work/linux-help" ||
  fail "--help prints another text: $(tr -d '\r' <"$work/windows-help" | diff - "$work/linux-help" | head -n 4)"
for bad in "--bogus" "--fps" "--scale 9" "--frames 1-2"; do
  # shellcheck disable=SC2086
  "$vesk" $bad >/dev/null 2>"$work/linux-bad"
  # shellcheck disable=SC2086
  windows_run $bad >"$work/windows-bad-out" 2>"$work/windows-bad"
  status=$?
  [ "$status" -eq 2 ] || fail "$bad: status $status, not 2"
  tr -d '\r' <"$work/windows-bad" | cmp -s - "$work/linux-bad" ||
    fail "$bad: says '$(head -c 200 "$work/windows-bad")', not '$(cat "$work/linux-bad")'"
done

# --- a video capture's feed -------------------------------------------------------
# The stand-in takes ffmpeg's place on PATH on both systems and keeps what it
# was fed and its arguments; the video path has a folder name beyond ASCII.
# File name, bytes of the first stream (six frames of picture, or the sound
# alone), further options.
videos=(
  "show.mp4 $((6 * 640 * 480 * 4))"
  "show.mkv $((6 * 640 * 480 * 4)) --quality lossless"
  "show.mov $((6 * 640 * 480 * 4)) --quality high --video-size 1080p"
  "show.flac $((6 * 735 * 4))"
)
stand_in_linux=$binary/stand-in/ffmpeg
stand_in_windows=$windows/stand-in/ffmpeg.exe
if [ -x "$stand_in_linux" ] && [ -f "$stand_in_windows" ]; then
  mkdir -p "$work/linux-video/Vídeo ñ" "$work/windows-video/Vídeo ñ"
  for row in "${videos[@]}"; do
    read -r name size options <<<"$row"
    # shellcheck disable=SC2086
    PATH=$(dirname "$stand_in_linux"):$PATH "$vesk" --capture "$work/linux-video/Vídeo ñ/$name" \
      --frames 3298-3303 $options >/dev/null 2>"$work/linux-video-err" ||
      fail "$name on Linux: $(cat "$work/linux-video-err")"
    # shellcheck disable=SC2086
    WINEPATH=$(printf 'Z:%s' "$(dirname "$stand_in_windows")" | tr / '\\') \
      windows_run --capture "$(printf 'Z:%s' "$work/windows-video/Vídeo ñ/$name" | tr / '\\')" \
      --frames 3298-3303 $options >/dev/null 2>"$work/windows-video-err" ||
      fail "$name under Wine: $(tr -d '\r' <"$work/windows-video-err")"
    [ -e "$work/windows-video/Vídeo ñ/$name.part" ] && fail "$name: the unfinished name is left under Wine"
    parts=("$name" "$name.args")
    [ "$name" = show.flac ] || parts+=("$name.sound")
    for part in "${parts[@]}"; do
      linux_file="$work/linux-video/Vídeo ñ/$part"
      windows_file="$work/windows-video/Vídeo ñ/$part"
      [ -s "$linux_file" ] || { fail "video: Linux fed no $part"; continue; }
      cmp -s "$linux_file" "$windows_file" || fail "video: $part differs from the Linux feed"
    done
    [ "$(stat -c %s "$work/linux-video/Vídeo ñ/$name")" -eq "$size" ] ||
      fail "video: the feed of $name is not $size bytes"
  done
  # An encoder that is not there: status 1 and a sentence that says so.
  PATH=/usr/bin:/bin WINEPATH='C:\nowhere' windows_run --capture 'Z:\tmp\none.mp4' \
    --frames 0-0 >/dev/null 2>"$work/no-encoder"
  status=$?
  [ "$status" -eq 1 ] && grep -q "ffmpeg" "$work/no-encoder" ||
    fail "no encoder: status $status, '$(head -c 200 "$work/no-encoder")'"
  # A folder that is not there: status 1, and a sentence that says so.
  WINEPATH=$(printf 'Z:%s' "$(dirname "$stand_in_windows")" | tr / '\\') \
    windows_run --capture "$(printf 'Z:%s' "$work/windows-video/missing/show.mp4" | tr / '\\')" \
    --frames 0-0 >/dev/null 2>"$work/bad-folder"
  status=$?
  [ "$status" -eq 1 ] && grep -q "no folder" "$work/bad-folder" ||
    fail "no folder: status $status, '$(head -c 200 "$work/bad-folder")'"
  # An encoder that refuses its output: status 1, its own words, and neither
  # the video nor its unfinished name left behind.
  WINEPATH=$(printf 'Z:%s' "$(dirname "$stand_in_windows")" | tr / '\\') \
    windows_run --capture "$(printf 'Z:%s' "$work/windows-video/refused.mp4" | tr / '\\')" \
    --frames 0-5 >/dev/null 2>"$work/refused"
  status=$?
  [ "$status" -eq 1 ] && grep -q "stand-in: refused" "$work/refused" ||
    fail "a refusing encoder: status $status, '$(head -c 300 "$work/refused")'"
  ls "$work/windows-video/refused.mp4"* >/dev/null 2>&1 &&
    fail "a refusing encoder: $(ls "$work/windows-video/" | tr '\n' ' ') left behind"
else
  echo "(no stand-in encoder built: the video feed is not compared)"
fi

# --- a window -----------------------------------------------------------------------
# The loading screen holds its logo for seconds: a screenshot shows rows
# 0..399 of the loading frame somewhere on the screen (the bar below them
# moves), and the window is named after the show. Then the title scene: a
# screenshot of the window equals one of its first frames, whole. xwd sees
# Wine's windows on the virtual screen as any X client's.
"$vesk" --capture "$work/loading" --frames 10-10 --silent >/dev/null 2>&1
pngtopnm "$work/loading/frame-00010.png" >"$work/loading.ppm"
"$vesk" --capture "$work/title" --start title --seconds 8 --silent >/dev/null 2>&1
for frame in "$work"/title/frame-*.png; do pngtopnm "$frame" | md5sum; done | sort -u >"$work/title.sums"
[ "$(wc -l <"$work/title.sums")" -gt 100 ] || fail "the title's frames were not captured"
rm -rf "$work/title"
cat >"$work/window.sh" <<'WINDOW'
set -u
wine=$1 exe=$2 work=$3 find=$4 wineserver=$5
# Wine's desktop must be made on this display: a Wine session started
# before it has none.
"$wineserver" -k >/dev/null 2>&1
"$wineserver" -w >/dev/null 2>&1
"$wine" "$exe" --window --scale 1 --silent >"$work/window-out" 2>&1 &
pid=$!
screen() { xwd -silent -root | xwdtopnm 2>/dev/null | pamdepth 255 >"$work/screen.ppm"; }
status=1
at=
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  if xdotool search --onlyvisible --name '^Vesk$' >/dev/null 2>&1; then
    screen
    if at=$("$find" "$work/screen.ppm" "$work/loading.ppm" 0 400); then break; fi
    at=
  fi
  sleep 0.1
done
if [ -z "$at" ]; then
  echo "the window never showed the loading frame: $(head -c 300 "$work/window-out")"
else
  read -r x y <<<"$at"
  for _ in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || break
    screen
    sum=$(pamcut -left "$x" -top "$y" -width 640 -height 480 "$work/screen.ppm" 2>/dev/null | md5sum)
    if grep -qx -- "$sum" "$work/title.sums"; then status=0; break; fi
    sleep 0.05
  done
  [ "$status" -eq 0 ] || echo "the window at $x,$y never showed one of the title's frames"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
"$wineserver" -k >/dev/null 2>&1
exit "$status"
WINDOW
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/window.sh" "$wine" "$exe" "$work" \
  "$binary/find_picture" "$wineserver" || fail "window"

finish "Windows build: the same as on Linux"
