#!/usr/bin/env bash
# Measures the real window under Xvfb (Mesa's llvmpipe) against a floor: the least a window does,
# one of the same size that only clears and swaps as often as the launcher redraws
# (zor_bench_floor_window). At display scale 1 and 2
# (Xft.dpi 96 and 192, which GLFW reads as the content scale) it prints, from one run:
#   - warm start to first frame, medians of alternating starts: goal launcher <= 1.15x the floor
#     (the top left pixel read in-process every 2 ms, bench/ui/first_frame.sh);
#   - CPU while idle on the main screen, where the Hall picture animates, from the kernel's count
#     in nanoseconds: goal <= 1.2x the floor;
#   - resident memory on the main screen: goal <= the floor + 12 MiB;
# then scale 2 against scale 1: the launcher's start and idle CPU, each as a ratio to the floor,
# no more than 10 % worse (the floor itself costs more at scale 2: four times the pixels), and
# once that the help page with no input draws nothing.
#   bench/ui/measure_window.sh [BUILD_DIR]      (default build/linux)
# Environment: STARTS (default 7 a program), IDLE_SECONDS (default 20), SCALES (default "1 2").
# Needs xvfb, x11-xserver-utils, x11-utils, xdotool and python3. Run it on an idle machine.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${1:-$REPO_ROOT/build/linux}"
PROGRAM="$BUILD/bin/zor-ascendra"
FLOOR="$BUILD/bin/zor_bench_floor_window"
TITLE="Grimholt Ascendra"
FLOOR_TITLE="Floor window"
STARTS="${STARTS:-7}"
IDLE_SECONDS="${IDLE_SECONDS:-20}"
SCALES="${SCALES:-1 2}"
source "$REPO_ROOT/tests/smoke/x_session.sh"
source "$REPO_ROOT/bench/ui/first_frame.sh"
FIRST_FRAME_PROBE="$BUILD/bin/zor_first_frame"

for tool in Xvfb xrdb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
FIRST_FRAME_DIR="$work"
pid=""
x_session_clean_on_exit "$work" pid FIRST_FRAME_PID
mkdir -p "$work/home"
"$BUILD/bin/zor_synthetic_copy" folder "$work/copy" >/dev/null

# $1: the program file, further arguments go to it.
launch() {
  local program="$1"
  shift
  # A program that says nothing stands in for DOSBox, asked once the window shows.
  HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ZOR_DATA="$work/data" ZOR_DOSBOX="$(command -v true)" \
    ZOR_UPDATE_BASE="http://127.0.0.1:9/" "$program" "$@" >/dev/null 2>&1 &
  pid=$!
}
# $1: the window's title.
close() {
  "$BUILD/bin/zor_close_window" "$1" >/dev/null || kill "$pid"
  x_wait_exit "$pid" 20 || true
  pid=""
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The CPU time of process $1 in nanoseconds, all its threads, as the kernel counts it: the ticks
# of /proc/PID/stat are 10 ms samples, coarse for a window that idles at half a per cent.
cpu_ns() {
  python3 - "$1" <<'EOF2'
import ctypes, sys
class Timespec(ctypes.Structure):
    _fields_ = [("sec", ctypes.c_long), ("nsec", ctypes.c_long)]
libc = ctypes.CDLL(None)
clock, t = ctypes.c_int(), Timespec()
if libc.clock_getcpuclockid(int(sys.argv[1]), ctypes.byref(clock)) or libc.clock_gettime(clock, ctypes.byref(t)):
    sys.exit(1)
print(t.sec * 10**9 + t.nsec)
EOF2
}
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts the program and waits for its first frame: both paint the top left corner white, the
# launcher's gem and the floor's mark. Sets pid, and frame_ms to the milliseconds from the start.
# $1: the window's title, $2: the display scale, then the program and its arguments.
start_to_frame() {
  local title="$1" spot=$((4 * $2)) start
  shift 2
  first_frame_watch "$title" "$spot" "$spot" 30 || { echo "measure: the first-frame probe does not start" >&2; exit 1; }
  start=$(now_ms)
  launch "$@"
  first_frame_seen "$pid" || { echo "measure: no first frame of $title" >&2; exit 1; }
  frame_ms=$((FIRST_FRAME_AT - start))
}
# "CPU% RSS_KIB" over IDLE_SECONDS of the running program, the pointer off the window.
idle_figures() {
  xdotool mousemove 2500 1500
  sleep 2
  local before after from to
  from=$(date +%s%N)
  before=$(cpu_ns "$pid")
  sleep "$IDLE_SECONDS"
  after=$(cpu_ns "$pid")
  to=$(date +%s%N)
  awk -v t=$((after - before)) -v wall=$((to - from)) -v rss="$(rss_kib "$pid")" \
    'BEGIN { printf "%.3f %d\n", 100 * t / wall, rss }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", (b > 0) ? a / b : 0 }'; }
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal) ? "met" : "NOT MET" }'; }

declare -A start_of idle_of
for scale in $SCALES; do
  x_session_start 2560x1600x24 || { echo "measure: Xvfb does not start" >&2; exit 1; }
  echo "Xft.dpi: $((96 * scale))" | xrdb -merge
  rm -rf "$work/data" "$work/home/.local"
  # A first start unpacks the payload and installs the program; a warm start is a later start of
  # the installed copy, as through its shortcut.
  start_to_frame "$TITLE" "$scale" "$PROGRAM" "$work/copy"
  close "$TITLE"

  : >"$work/launcher.ms"
  : >"$work/floor.ms"
  for ((run = 1; run <= STARTS; run++)); do
    start_to_frame "$TITLE" "$scale" "$work/data/ZOR Ascendra"
    echo "$frame_ms" >>"$work/launcher.ms"
    close "$TITLE"
    start_to_frame "$FLOOR_TITLE" "$scale" "$FLOOR"
    echo "$frame_ms" >>"$work/floor.ms"
    close "$FLOOR_TITLE"
  done
  launcher_ms=$(median <"$work/launcher.ms")
  floor_ms=$(median <"$work/floor.ms")

  start_to_frame "$TITLE" "$scale" "$work/data/ZOR Ascendra"
  read -r launcher_cpu launcher_rss < <(idle_figures)
  if [[ $scale == "${SCALES%% *}" ]]; then
    # The help page asks for no frames when nothing happens.
    xdotool mousemove $((580 * scale)) $((40 * scale)) click 1
    sleep 0.3
    xdotool mousemove 2500 1500
    sleep 2
    before=$(ticks "$pid")
    sleep "$IDLE_SECONDS"
    help_ticks=$(($(ticks "$pid") - before))
  fi
  close "$TITLE"
  start_to_frame "$FLOOR_TITLE" "$scale" "$FLOOR"
  read -r floor_cpu floor_rss < <(idle_figures)
  close "$FLOOR_TITLE"
  x_session_stop

  extra_mib=$(awk -v a="$launcher_rss" -v b="$floor_rss" 'BEGIN { printf "%.1f", (a - b) / 1024 }')
  echo "scale $scale ($STARTS alternating starts each, medians; idle over $IDLE_SECONDS s)"
  printf '  %-34s %10s %10s %8s  %s\n' "" launcher floor ratio "goal"
  printf '  %-34s %7s ms %7s ms %8s  <= 1.15x %s\n' "warm start to first frame" "$launcher_ms" "$floor_ms" \
    "$(ratio "$launcher_ms" "$floor_ms")" "$(verdict "$(ratio "$launcher_ms" "$floor_ms" | tr -d x)" 1.15)"
  printf '  %-34s %8s %% %8s %% %8s  <= 1.2x %s\n' "idle CPU on the main screen" "$launcher_cpu" "$floor_cpu" \
    "$(ratio "$launcher_cpu" "$floor_cpu")" "$(verdict "$(ratio "$launcher_cpu" "$floor_cpu" | tr -d x)" 1.2)"
  printf '  %-34s %6.1f MiB %6.1f MiB %+7s  <= +12 MiB %s\n' "resident memory on the main screen" \
    "$(awk -v k="$launcher_rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$floor_rss" 'BEGIN { print k / 1024 }')" \
    "$extra_mib" "$(verdict "$extra_mib" 12)"
  start_of[$scale]=$(ratio "$launcher_ms" "$floor_ms" | tr -d x)
  idle_of[$scale]=$(ratio "$launcher_cpu" "$floor_cpu" | tr -d x)
done

if [[ -n "${start_of[1]:-}" && -n "${start_of[2]:-}" ]]; then
  worse() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.0f %%", (b > 0) ? 100 * (a - b) / b : 0 }'; }
  echo "scale 2 against scale 1, each as the ratio to the floor (goal: no more than +10 %)"
  echo "  warm start: ${start_of[1]}x -> ${start_of[2]}x, $(worse "${start_of[2]}" "${start_of[1]}");" \
    "idle CPU: ${idle_of[1]}x -> ${idle_of[2]}x, $(worse "${idle_of[2]}" "${idle_of[1]}")"
fi
[[ -n "${help_ticks:-}" ]] &&
  echo "help page with no input: $help_ticks CPU ticks in $IDLE_SECONDS s (goal 0: no frame drawn)"
exit 0
