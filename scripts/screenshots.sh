#!/usr/bin/env bash
# Takes the README's screenshots from the real program under Xvfb: the first-run screen, the
# main screen with the synthetic game copy added, and a help page.
#   scripts/screenshots.sh [BUILD_DIR]     (default build/linux; writes docs/screenshots/*.png)
# Needs xvfb, x11-apps, x11-utils, xdotool and netpbm.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$REPO_ROOT/build/linux}"
PROGRAM="$BUILD/bin/zor-ascendra"
COPY_TOOL="$BUILD/bin/zor_synthetic_copy"
OUT="$REPO_ROOT/docs/screenshots"
TITLE="Grimholt Ascendra"
source "$REPO_ROOT/tests/smoke/x_session.sh"

for f in "$PROGRAM" "$COPY_TOOL"; do
  [[ -x "$f" ]] || { echo "screenshots: build $f first" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'x_session_stop; rm -rf "$work"' EXIT
x_session_start || { echo "screenshots: Xvfb does not start" >&2; exit 1; }
mkdir -p "$OUT" "$work/home"
"$COPY_TOOL" folder "$work/copy" >/dev/null

# One run of the launcher on a fresh data folder: $1 the picture's name, $2 "help" to open the
# help pages first, further arguments go to the launcher.
shoot() {
  local name="$1" page="$2"
  shift 2
  rm -rf "$work/data"
  # The emulator is never started here; any program file stands in for it, and no update
  # server is asked.
  HOME="$work/home" ZOR_DATA="$work/data" ZOR_DOSBOX="$PROGRAM" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    "$PROGRAM" "$@" >/dev/null 2>&1 &
  local pid=$!
  x_wait_window "$TITLE" 30 >/dev/null || { echo "screenshots: no window" >&2; exit 1; }
  sleep 1
  if [[ "$page" == help ]]; then
    # The Help button sits at the top right of the content area.
    xdotool mousemove 580 40 click 1
    sleep 0.5
  fi
  # Away from every control, so nothing shows as hovered.
  xdotool mousemove 1000 700
  sleep 0.5
  x_screenshot "$TITLE" "$OUT/$name.png"
  "$BUILD/bin/zor_close_window" "$TITLE" || kill "$pid"
  x_wait_exit "$pid" 20 || true
  echo "screenshots: $OUT/$name.png"
}

shoot first-run main
shoot main-screen main "$work/copy"
shoot help help "$work/copy"
