#!/usr/bin/env bash
# Measures the real window under Xvfb (Mesa's llvmpipe) and prints the figures:
#   - warm start to first frame (a second start on the same data folder): goal under 500 ms;
#   - CPU while idle on the main screen, where the Hall picture animates: goal under 3 % of a core;
#   - CPU on the help page with no input, which asks for no frames: goal 0 ticks in 20 s;
#   - peak resident memory on the main screen: goal under 120 MB.
#   bench/ui/measure_window.sh [BUILD_DIR]      (default build/linux)
# Needs xvfb, x11-apps, x11-utils, xdotool and netpbm.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$REPO_ROOT/build/linux}"
PROGRAM="$BUILD/bin/zor-ascendra"
TITLE="Grimholt Ascendra"
IDLE_SECONDS="${IDLE_SECONDS:-20}"
source "$REPO_ROOT/tests/smoke/x_session.sh"

work="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; x_session_stop; rm -rf "$work"' EXIT
x_session_start || { echo "measure: Xvfb does not start" >&2; exit 1; }
mkdir -p "$work/home"
"$BUILD/bin/zor_synthetic_copy" folder "$work/copy" >/dev/null

# $1: the program file, further arguments go to it.
launch() {
  local program="$1"
  shift
  HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ZOR_DATA="$work/data" ZOR_DOSBOX="$PROGRAM" \
    ZOR_UPDATE_BASE="http://127.0.0.1:9/" "$program" "$@" >/dev/null 2>&1 &
  pid=$!
}
close() {
  "$BUILD/bin/zor_close_window" "$TITLE" >/dev/null || kill "$pid"
  x_wait_exit "$pid" 20 || true
  pid=""
}
# The top left corner gem's white spot is painted by the first frame.
first_frame_drawn() {
  local pixel
  pixel="$(xwd -silent -name "$TITLE" 2>/dev/null | xwdtopnm 2>/dev/null | pnmcut -left 4 -top 4 -width 1 -height 1 \
           | pnmtoplainpnm 2>/dev/null | tail -n1 | xargs)" || return 1
  [[ "$pixel" == "255 255 255" ]]
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
now_ms() { date +%s%3N; }

# A first start unpacks the payload and installs the program; a warm start is a later start of
# the installed copy, as through its shortcut.
launch "$PROGRAM" "$work/copy"
x_wait_window "$TITLE" 30 >/dev/null
until first_frame_drawn; do sleep 0.05; done
close

for run in 1 2 3; do
  start=$(now_ms)
  launch "$work/data/ZOR Ascendra"
  until first_frame_drawn; do
    (($(now_ms) - start > 30000)) && { echo "measure: no first frame" >&2; exit 1; }
  done
  echo "warm start to first frame, run $run: $(($(now_ms) - start)) ms (goal < 500 ms)"
  [[ $run == 3 ]] || close
done

# Run 3 stays on the main screen: idle with the picture animating.
xdotool mousemove 1000 700
sleep 2
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$IDLE_SECONDS"
after=$(ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v s="$IDLE_SECONDS" \
  'BEGIN { printf "CPU idle on the main screen: %.2f %% of a core over %d s (goal < 3 %%)\n", 100 * t / hz / s, s }'
echo "peak resident memory on the main screen: $(awk '/VmHWM/ { printf "%.1f MB", $2 / 1024 }' "/proc/$pid/status") (goal < 120 MB)"

xdotool mousemove 580 40 click 1
sleep 0.3
xdotool mousemove 1000 700
sleep 2
before=$(ticks "$pid")
sleep "$IDLE_SECONDS"
after=$(ticks "$pid")
echo "help page with no input: $((after - before)) CPU ticks in $IDLE_SECONDS s (goal 0: no frame drawn)"
close
