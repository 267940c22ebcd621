#!/usr/bin/env bash
# Measures the real window under Xvfb (Mesa's llvmpipe) against a floor: a bare Dear ImGui window
# of the same size that redraws as often (zor_bench_floor_window). At display scale 1 and 2
# (Xft.dpi 96 and 192, which GLFW reads as the content scale) it prints, from one run:
#   - warm start to first frame, medians of alternating starts: goal launcher <= 1.15x the floor;
#   - CPU while idle on the main screen, where the Hall picture animates: goal <= 1.2x the floor;
#   - resident memory on the main screen: goal <= the floor + 12 MiB;
# then scale 2 against scale 1: the launcher's start and idle CPU, each as a ratio to the floor,
# no more than 10 % worse (the floor itself costs more at scale 2: four times the pixels), and
# once that the help page with no input draws nothing.
#   bench/ui/measure_window.sh [BUILD_DIR]      (default build/linux)
# Environment: STARTS (default 7 a program), IDLE_SECONDS (default 20), SCALES (default "1 2").
# Needs xvfb, x11-xserver-utils, x11-apps, x11-utils, xdotool and netpbm. Run it on an idle machine.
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

for tool in Xvfb xrdb xwd xwdtopnm pnmcut pnmtoplainpnm xdotool; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
pid=""
x_session_clean_on_exit "$work" pid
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
# Both first frames paint the top left corner white: the launcher's gem, the floor's mark.
# $1: the window's title, $2: the display scale.
first_frame_drawn() {
  local pixel spot=$((4 * $2))
  pixel="$(xwd -silent -name "$1" 2>/dev/null | xwdtopnm 2>/dev/null |
           pnmcut -left "$spot" -top "$spot" -width 1 -height 1 2>/dev/null |
           pnmtoplainpnm 2>/dev/null | tail -n1 | xargs)" || return 1
  [[ "$pixel" == "255 255 255" ]]
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Milliseconds from start to first frame. $1: title, $2: scale, then the program and arguments.
time_start() {
  local title="$1" scale="$2" start
  shift 2
  start=$(now_ms)
  launch "$@"
  until first_frame_drawn "$title" "$scale"; do
    (($(now_ms) - start > 30000)) && { echo "measure: no first frame of $title" >&2; exit 1; }
    sleep 0.01
  done
  echo $(($(now_ms) - start))
}
# "CPU% RSS_KIB" over IDLE_SECONDS of the running program, the pointer off the window.
idle_figures() {
  xdotool mousemove 2500 1500
  sleep 2
  local hz before after
  hz=$(getconf CLK_TCK)
  before=$(ticks "$pid")
  sleep "$IDLE_SECONDS"
  after=$(ticks "$pid")
  awk -v t=$((after - before)) -v hz="$hz" -v s="$IDLE_SECONDS" -v rss="$(rss_kib "$pid")" \
    'BEGIN { printf "%.3f %d\n", 100 * t / hz / s, rss }'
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
  launch "$PROGRAM" "$work/copy"
  x_wait_window "$TITLE" 30 >/dev/null
  until first_frame_drawn "$TITLE" "$scale"; do sleep 0.05; done
  close "$TITLE"

  : >"$work/launcher.ms"
  : >"$work/floor.ms"
  for ((run = 1; run <= STARTS; run++)); do
    time_start "$TITLE" "$scale" "$work/data/ZOR Ascendra" >>"$work/launcher.ms"
    close "$TITLE"
    time_start "$FLOOR_TITLE" "$scale" "$FLOOR" >>"$work/floor.ms"
    close "$FLOOR_TITLE"
  done
  launcher_ms=$(median <"$work/launcher.ms")
  floor_ms=$(median <"$work/floor.ms")

  launch "$work/data/ZOR Ascendra"
  until first_frame_drawn "$TITLE" "$scale"; do sleep 0.05; done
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
  launch "$FLOOR"
  until first_frame_drawn "$FLOOR_TITLE" "$scale"; do sleep 0.05; done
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
