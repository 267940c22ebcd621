#!/usr/bin/env bash
# Takes the README's screenshots from the real program under Xvfb: the first-run screen, the
# main screen with the synthetic game copy added, a help page, and a game: the launcher while
# it plays and the DOSBox screen in the Hall of a development Hall server, reached as a new
# player does (PLAY, an account name, a new password); then the main screen and the help page at
# 150 % display scale (Xft.dpi 144, which GLFW reads as the content scale).
#   scripts/screenshots.sh [BUILD_DIR]     (default build/linux; writes docs/screenshots/*.png)
# Needs xvfb, x11-apps, x11-utils, xdotool, netpbm and Debian's dosbox, and the targets
# zor_ascendra, zor_synthetic_copy_tool, zor_close_window and zor_hall_server.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$REPO_ROOT/build/linux}"
PROGRAM="$BUILD/bin/zor-ascendra"
COPY_TOOL="$BUILD/bin/zor_synthetic_copy"
HALL="$BUILD/bin/zor-hall-server"
OUT="$REPO_ROOT/docs/screenshots"
TITLE="Grimholt Ascendra"
source "$REPO_ROOT/tests/smoke/x_session.sh"

for f in "$PROGRAM" "$COPY_TOOL" "$HALL" "$BUILD/bin/zor_close_window"; do
  [[ -x "$f" ]] || { echo "screenshots: build $f first" >&2; exit 1; }
done
command -v dosbox >/dev/null || { echo "screenshots: install Debian's dosbox first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/zor-screenshots.XXXXXX")"
hall_pid=""
x_session_clean_on_exit "$work" hall_pid
# A screen the size of a small monitor, so full-screen DOSBox looks as on one.
x_session_start 1280x1024x24 || { echo "screenshots: Xvfb does not start" >&2; exit 1; }
mkdir -p "$OUT" "$work/home"
"$COPY_TOOL" folder "$work/copy" >/dev/null

# One run of the launcher on a fresh data folder: $1 the picture's name, $2 "help" to open the
# help pages first, further arguments go to the launcher.
shoot() {
  local name="$1" page="$2" scale="${SHOT_SCALE:-1}"
  shift 2
  rm -rf "$work/data"
  # The emulator is never started here: a program that says nothing stands in for it (the
  # launcher asks it which DOSBox it is once the window shows), and no update server is asked.
  HOME="$work/home" ZOR_DATA="$work/data" ZOR_DOSBOX="$(command -v true)" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    "$PROGRAM" "$@" >/dev/null 2>&1 &
  local pid=$!
  x_wait_window "$TITLE" 30 >/dev/null || { echo "screenshots: no window" >&2; exit 1; }
  sleep 1
  if [[ "$page" == help ]]; then
    # The Help button sits at the top right of the content area.
    xdotool mousemove "$(awk -v s="$scale" 'BEGIN { print int(580 * s) }')" \
      "$(awk -v s="$scale" 'BEGIN { print int(40 * s) }')" click 1
    sleep 0.5
  fi
  # Away from every control, so nothing shows as hovered.
  xdotool mousemove 1270 1010
  sleep 0.5
  x_screenshot "$TITLE" "$OUT/$name.png"
  "$BUILD/bin/zor_close_window" "$TITLE" || kill "$pid"
  x_wait_exit "$pid" 20 || true
  echo "screenshots: $OUT/$name.png"
}

# Waits up to $2 seconds for a line $1 in the Hall server's log.
wait_hall_log() {
  local line="$1" seconds="$2" i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -qxF "$line" "$work/hall.log" && return 0
    sleep 0.1
  done
  echo "screenshots: the Hall server never logged \"$line\"; DOSBox said:" >&2
  cat "$work/data/dosbox.log" >&2 || true
  return 1
}

# The whole screen: full-screen DOSBox draws into a window of its own without a name, and only
# the screen holds what it shows.
screen_shot() {
  xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng >"$1"
  [[ -s "$1" ]]
}

# A game as a new player starts it: fresh data folder, the launcher's defaults (full screen),
# the installed DOSBox, a Hall server of our own on a free port.
shoot_game() {
  rm -rf "$work/data"
  mkdir -p "$work/data"
  "$HALL" --port 0 >"$work/hall.log" 2>&1 &
  hall_pid=$!
  local port="" i
  for ((i = 0; i < 50; i++)); do
    port="$(sed -n 's/^The development Hall listens on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$work/hall.log")"
    [[ -n "$port" ]] && break
    sleep 0.1
  done
  [[ -n "$port" ]] || { echo "screenshots: the Hall server does not start" >&2; exit 1; }
  # The one setting a player changes under Advanced to reach this server.
  printf '{"server": "127.0.0.1:%s"}\n' "$port" >"$work/data/settings.json"

  HOME="$work/home" ZOR_DATA="$work/data" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    "$PROGRAM" "$work/copy" >/dev/null 2>&1 &
  local pid=$! launcher
  launcher="$(x_wait_window "$TITLE" 30)" || { echo "screenshots: no window" >&2; exit 1; }
  sleep 1
  # PLAY, in the middle of the big button right of the picture.
  xdotool mousemove 297 174 click 1
  wait_hall_log connect 30
  sleep 1
  # Full-screen DOSBox holds the keyboard; the Hall asks for an account, offers to create it
  # and takes a new password twice.
  xdotool type --delay 80 Aldric
  xdotool key Return
  wait_hall_log "name Aldric" 10
  sleep 0.5
  xdotool key y
  sleep 1
  for _ in 1 2; do
    xdotool type --delay 80 lantern7
    xdotool key Return
    sleep 1
  done
  wait_hall_log "created Aldric" 10
  sleep 1.5
  screen_shot "$OUT/dosbox-hall.png"
  echo "screenshots: $OUT/dosbox-hall.png"

  # The launcher lies under the game; without a window manager raising it is enough.
  xdotool windowraise "$launcher"
  xdotool mousemove 1000 700
  sleep 1
  x_screenshot "$TITLE" "$OUT/playing.png"
  echo "screenshots: $OUT/playing.png"

  # Q leaves the Hall and closes DOSBox; the launcher then says farewell.
  xdotool key q
  wait_hall_log closed 10
  for ((i = 0; i < 100; i++)); do
    xdotool search --name '^DOSBox ' >/dev/null || break
    sleep 0.1
  done
  ((i < 100)) || echo "screenshots: DOSBox stays open after Q" >&2
  "$BUILD/bin/zor_close_window" "$TITLE" || kill "$pid"
  x_wait_exit "$pid" 20 || true
  kill "$hall_pid" 2>/dev/null
  wait "$hall_pid" 2>/dev/null || true
  hall_pid=""
}

shoot first-run main
shoot main-screen main "$work/copy"
shoot help help "$work/copy"
shoot_game
echo "Xft.dpi: 144" | xrdb -merge
SHOT_SCALE=1.5 shoot main-screen-150 main "$work/copy"
SHOT_SCALE=1.5 shoot help-150 help "$work/copy"
