#!/usr/bin/env bash
# Classic DOSBox (Debian's 0.74, the player's own) played from the real launcher on a 1024x768
# screen: its window must lie on that screen, for each picture mode that scales. The launcher
# asks for a 4:3 window; classic DOSBox fits the picture into it (the Hall's 640x350 text screen
# at 1280x700 into 1280x960, say), so its window is never larger than asked for.
#   classic_window_test.sh PROGRAM CLOSE_HELPER COPY_TOOL
# Exit code 77 (skipped) when Xvfb, the X tools or classic DOSBox are not installed.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PROGRAM="$1" CLOSE_HELPER="$2" COPY_TOOL="$3"
TITLE="Grimholt Ascendra"
source "$HERE/x_session.sh"

x_session_need classic-window Xvfb xwininfo xdotool
DOSBOX="$(command -v dosbox)" || { echo "classic-window: no classic DOSBox (dosbox) on PATH, skipped"; exit 77; }
"$DOSBOX" -version 2>/dev/null | grep -q "DOSBox version 0\.7" ||
  { echo "classic-window: $DOSBOX is not classic DOSBox, skipped"; exit 77; }
[[ -x "$CLOSE_HELPER" ]] || { echo "classic-window: no $CLOSE_HELPER, skipped"; exit 77; }

work="$(mktemp -d)"
pid=""
x_session_clean_on_exit "$work" pid
failed=0
fail() {
  echo "classic-window: FAILED: $*" >&2
  failed=1
}

x_session_start 1024x768x24 || { echo "classic-window: Xvfb does not start, skipped"; exit 77; }
read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
mkdir -p "$work/home"
"$COPY_TOOL" folder "$work/copy" >/dev/null || { echo "classic-window: no synthetic copy" >&2; exit 1; }
# Nothing answers there: ZOR.COM's call fails, and DOSBox is closed before it gives up.
dead_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

# The classic DOSBox window: SDL titles it after the emulator and the running program.
dosbox_title() {
  xwininfo -root -tree 2>/dev/null | sed -n 's/^ *0x[0-9a-f]* "\(DOSBox 0\.7[^"]*\)".*/\1/p' | head -n1
}

data="$work/data"
for picture in Sharp Crt; do
  mkdir -p "$data"
  printf '{"server": "127.0.0.1:%s", "fullscreen": false, "picture": "%s"}\n' "$dead_port" "$picture" \
    >"$data/settings.json"
  HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ZOR_DATA="$data" ZOR_DOSBOX="$DOSBOX" \
    ZOR_UPDATE_BASE="http://127.0.0.1:9/" "$PROGRAM" "$work/copy" >"$work/launcher.log" 2>&1 &
  pid=$!
  launcher="$(x_wait_window "$TITLE" 30)" || { fail "no launcher window"; cat "$work/launcher.log" >&2; break; }
  for ((i = 0; i < 300; i++)); do
    [[ -d "$data/game/ZOR" ]] && break
    sleep 0.1
  done
  sleep 1
  # PLAY, right of the picture; pressed again until DOSBox is there (a click before the window
  # takes input, or before DOSBox has said which one it is, is lost).
  title=""
  for attempt in 1 2 3 4 5 6; do
    xdotool mousemove --window "$launcher" 297 174 click 1
    for ((i = 0; i < 100; i++)); do
      title="$(dosbox_title)"
      [[ -n "$title" ]] && break 2
      sleep 0.1
    done
  done
  if [[ -z "$title" ]]; then
    fail "$picture: PLAY did not start classic DOSBox"
    cat "$data/dosbox.log" >&2
  else
    sleep 2  # SDL may size the window again once the first mode is set
    title="$(dosbox_title)"
    read -r w h < <(xwininfo -name "$title" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
    written="$(sed -n 's/^windowresolution = //p' "$data/zor-classic.conf")"
    echo "classic-window: $picture on ${screen_w}x${screen_h}: zor-classic.conf asks for $written, the window is ${w}x${h}"
    ((w <= screen_w && h <= screen_h)) || fail "$picture: the ${w}x${h} window does not fit the ${screen_w}x${screen_h} screen"
    asked_w="${written%x*}" asked_h="${written#*x}"
    ((asked_w * 3 == asked_h * 4)) || fail "$picture: the window asked for, $written, is not 4:3"
    ((w <= asked_w && h <= asked_h)) || fail "$picture: the ${w}x${h} window is larger than the $written asked for"
    "$CLOSE_HELPER" "$title" || fail "$picture: could not ask DOSBox to close"
    for ((i = 0; i < 100; i++)); do
      [[ -z "$(dosbox_title)" ]] && break
      sleep 0.1
    done
    [[ -z "$(dosbox_title)" ]] || fail "$picture: DOSBox did not close"
  fi
  "$CLOSE_HELPER" "$TITLE" >/dev/null || kill "$pid"
  x_wait_exit "$pid" 20 >/dev/null
  pid=""
done
exit "$failed"
