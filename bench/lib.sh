# shellcheck shell=bash
# Helpers the benchmark scripts share, sourced at their top: the test
# scripts' own (tests/lib.sh: needs, scratch, start_window_manager, which the
# scripts run inside the virtual X server find through VESK_SCRIPT_LIB), and
# what only the benchmarks need.
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export VESK_SCRIPT_LIB="$bench_dir/../tests/lib.sh"
# shellcheck source=../tests/lib.sh
. "$VESK_SCRIPT_LIB"

# Ends the script unless each program named is there to run.
programs_at() {  # path...
  local program
  for program in "$@"; do
    [ -x "$program" ] || { echo "no program at $program (build it first; ./test.sh builds every one)"; exit 1; }
  done
}

# The library that notes the times of the windows made, the pictures shown and
# the keys taken (window_timing/present_times.c), built as
# $work/present_times.so.
build_timing_library() {  # after scratch, which sets work
  # shellcheck disable=SC2046,SC2154
  cc -O2 -shared -fPIC -o "$work/present_times.so" "$bench_dir/window_timing/present_times.c" \
    $(pkg-config --cflags sdl2) -ldl || exit 1
}
