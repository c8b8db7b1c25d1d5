# Helpers the test scripts share: sourced at their top, and again inside the
# virtual X server by the window scripts. Each waits for the thing it names,
# never for a fixed time.

failures=${failures:-0}
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Ends the script, failed, unless every tool named is on PATH.
needs() {  # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "needs $tool (tools/deps.sh test installs it)"; exit 1; }
  done
}

# A scratch folder in `work`, removed when the script ends (after the command
# given, which cleans up what else the script left).
# shellcheck disable=SC2120  # the command is for the scripts that have one
scratch() {  # [command]
  work=$(mktemp -d)
  # shellcheck disable=SC2064  # the command is fixed now, the folder read at the end
  trap "${1:+$1; }"'rm -rf "$work"' EXIT
}

# Ends the script: the sentence when nothing failed, status 1 when anything did.
finish() {  # sentence
  [ "$failures" -eq 0 ] && echo "$1"
  exit $((failures > 0))
}

# Starts openbox and waits until it manages windows; its pid in `wm`.
start_window_manager() {
  openbox >/dev/null 2>&1 & wm=$!
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "openbox did not start"
  return 1
}

# The show's newest visible window whose title matches (default: any that
# begins with Vesk).
show_window() { xdotool search --onlyvisible --name "${1:-^Vesk}" 2>/dev/null | tail -n 1; }

# Runs the command until it prints something, while the program `pid` runs
# (the unseen part of a --start may take a while on a slow build), and prints
# that, or nothing.
wait_for() {  # pid, command...
  local pid=$1 found=""
  shift
  for _ in $(seq 1200); do
    found=$("$@")
    [ -n "$found" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$found"
}

# Waits for the show's window while the program `pid` runs and prints it, or
# nothing.
wait_window() { wait_for "$1" show_window "${2:-^Vesk}"; }  # pid [title pattern]

# True when the program `pid` has ended within so many tenths of a second.
ends_within() {  # pid, tenths of a second
  for _ in $(seq "$2"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# Waits up to 5 s for a window's title.
wait_title() {  # window, title
  for _ in $(seq 50); do [ "$(xdotool getwindowname "$1" 2>/dev/null)" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

focus() { xdotool windowactivate --sync "$1" 2>/dev/null; xdotool windowfocus --sync "$1" 2>/dev/null; }

# A window's inside as "X Y WIDTH HEIGHT" on the screen.
window_geometry() {  # window
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# A window's picture as binary PPM, read from the screen itself.
window_shot() {  # window, output
  local g
  read -r -a g <<<"$(window_geometry "$1")"
  [ "${#g[@]}" -eq 4 ] || return 1
  xwd -silent -root | xwdtopnm 2>/dev/null | pamcut "${g[0]}" "${g[1]}" "${g[2]}" "${g[3]}" |
    pamdepth 255 >"$2"
}
