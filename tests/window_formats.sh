#!/usr/bin/env bash
# Every pixel format on a real screen: under a virtual X server the window
# shows the loading frame through each of the eight converters, and a
# screenshot matches the frame buffer in every bit the format keeps (the bar
# that fills in its well aside, which must show the bar's own colour).
set -u
vesk=$1
for tool in xvfb-run xdotool xwd xwdtopnm pngtopnm pamcut pamdepth pnmtoplainpnm; do
  command -v "$tool" >/dev/null || { echo "needs $tool (tools/deps.sh test installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the frame buffer holds: the loading frame as the start-up presents it.
"$vesk" --capture "$work/frame" --frames 0-0 >/dev/null 2>&1 || { echo "capture failed"; exit 1; }
pngtopnm "$work/frame/frame-00000.png" | pnmtoplainpnm | tr -s ' \n' '\n\n' | sed '/^$/d' \
  >"$work/expected"

inner=$(mktemp -p "$work")
cat >"$inner" <<'INNER'
set -u
vesk=$1 work=$2
failures=0

# Bits kept of red, green and blue.
bits_of() {
  case $1 in
    *32|*24|default) echo "8 8 8" ;;
    *565) echo "5 6 5" ;;
    *555) echo "5 5 5" ;;
  esac
}

# The window's picture as binary PPM, read from the screen itself: GL windows
# may have a visual of their own that a screenshot of the window alone
# decodes wrongly.
# Fails when the window is gone.
screenshot() {  # window, output
  local X="" Y=""
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^[XY]=[0-9]+$')"
  [ -n "$X" ] && [ -n "$Y" ] || return 1
  xwd -silent -root | xwdtopnm 2>/dev/null | pamcut "$X" "$Y" 640 480 | pamdepth 255 >"$2"
}

# The show's newest visible window: SDL may replace the first one it makes
# when the renderer needs a window of another kind.
show_window() { xdotool search --onlyvisible --name '^Vesk$' 2>/dev/null | tail -n 1; }

# One value per line, as compare() reads them.
values() { pnmtoplainpnm "$1" | tr -s ' \n' '\n\n' | sed '/^$/d'; }

# True once the bar has begun to fill: its first column is no longer black.
bar_shows() { [ "$(pamcut 32 440 1 1 "$1" | pnmtoplainpnm | tail -n 1 | tr -d ' ')" != 000 ]; }

# Compares a screenshot with the frame buffer, channel by channel in the bits
# the format keeps. The bar may have begun to fill: inside its well a pixel
# may also be the bar's colour. Prints the first differences; fails on any.
compare() {  # screenshot, bits of red green blue
  values "$1" | paste "$work/expected" - | awk -v bits="$2" '
    BEGIN { split(bits, b, " "); for (c = 1; c <= 3; c++) step[c] = 2 ^ (8 - b[c]);
            bar[1] = 0; bar[2] = 192; bar[3] = 192; bad = 0 }
    NR <= 4 { if ($1 != $2) { print "header differs: " $1 " / " $2; bad++ } ; next }
    {
      n = NR - 5; c = n % 3 + 1; p = int(n / 3); x = p % 640; y = int(p / 640)
      want[c] = int($1 / step[c]); got[c] = int($2 / step[c]); raw[c] = $2; ref[c] = $1
      if (c < 3) next
      same = want[1] == got[1] && want[2] == got[2] && want[3] == got[3]
      if (!same && x >= 32 && x <= 607 && y >= 434 && y <= 445) {
        same = 1
        for (k = 1; k <= 3; k++) if (got[k] != int(bar[k] / step[k])) same = 0
      }
      if (!same && ++bad <= 5) {
        printf "(%d,%d): frame %d %d %d, screen %d %d %d\n", x, y, ref[1], ref[2], ref[3],
               raw[1], raw[2], raw[3]
      }
    }
    END { if (NR != 4 + 640 * 480 * 3) { print "screenshot has " NR " values"; bad++ }
          if (bad > 0) { print bad " pixels differ"; exit 1 } }'
}

# "default" is the renderer's own choice (a 32-bit format here, whose top
# byte SDL would take for alpha).
for format in default rgb32 bgr32 rgb24 bgr24 rgb565 bgr565 rgb555 bgr555; do
  chosen=(--format "$format")
  [ "$format" = default ] && chosen=()
  "$vesk" --window --scale 1 "${chosen[@]}" & pid=$!
  window=""
  for _ in $(seq 100); do
    window=$(show_window)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "FAIL $format: no window appeared"; failures=$((failures + 1))
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; continue
  fi
  # Wait for the bar's first step, so that the picture holds a colour whose
  # channels differ, then compare. The frame before the fade-out must match.
  # A few looks are allowed, in case a shot caught the screen mid-update.
  matched=0 looks=0
  rm -f "$work/differences"
  for _ in $(seq 80); do
    sleep 0.25
    window=$(show_window)
    [ -n "$window" ] && screenshot "$window" "$work/shot" || continue
    bar_shows "$work/shot" || continue
    if compare "$work/shot" "$(bits_of "$format")" >"$work/last"; then matched=1; break; fi
    [ -e "$work/differences" ] || mv "$work/last" "$work/differences"
    looks=$((looks + 1))
    [ "$looks" -ge 3 ] && break
  done
  if [ "$matched" -eq 1 ]; then
    echo "$format: the screen shows the frame buffer"
  else
    echo "FAIL $format: the screen never showed the frame buffer with the bar begun"
    cat "$work/differences" 2>/dev/null
    failures=$((failures + 1))
  fi
  window=$(show_window)
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL $format: still running after Escape"; kill "$pid"; failures=$((failures + 1))
  fi
  wait "$pid"; status=$?
  [ "$status" -eq 0 ] || { echo "FAIL $format: exit status $status"; failures=$((failures + 1)); }
done
exit "$failures"
INNER
# -noreset: the server must not restart between two formats' runs, when for a
# moment no client is connected.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$inner" "$vesk" "$work"
