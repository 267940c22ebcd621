#!/usr/bin/env bash
# The real window under Xvfb at 100 % and 150 % (Xft.dpi 96 and 144, which GLFW reads as the
# content scale): its inner size, how bright the small footer and the body text come out, and
# the keyboard reaching the help page and leaving it.
#   window_test.sh PROGRAM CLOSE_HELPER COPY_TOOL
# Exit code 77 (skipped) when Xvfb or the X tools are not installed.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PROGRAM="$1" CLOSE_HELPER="$2" COPY_TOOL="$3"
TITLE="Grimholt Ascendra"
source "$HERE/../smoke/x_session.sh"

x_session_need window Xvfb xrdb xwininfo xwd xwdtopnm pnmtoplainpnm pamcut xdotool
[[ -x "$CLOSE_HELPER" ]] || { echo "window: no $CLOSE_HELPER, skipped"; exit 77; }

work="$(mktemp -d)"
pid=""
x_session_clean_on_exit "$work" pid

failed=0
fail() {
  echo "window: FAILED: $*" >&2
  failed=1
}

# $1: the data folder; further arguments go to the launcher. Returns once it drew its screen.
launch() {
  local data="$1"
  shift
  # No game is played: a program that says nothing stands in for DOSBox, and the launcher's
  # question to it once the window shows ends at once.
  HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ZOR_DATA="$data" ZOR_DOSBOX="$(command -v true)" \
    ZOR_UPDATE_BASE="http://127.0.0.1:9/" "$PROGRAM" "$@" >"$work/out.log" 2>&1 &
  pid=$!
  x_wait_window "$TITLE" 30 >/dev/null || { cat "$work/out.log" >&2; return 1; }
  local i
  for ((i = 0; i < 300; i++)); do
    [[ -f "$data/settings.json" ]] && break
    sleep 0.1
  done
  sleep 1
}
close() {
  "$CLOSE_HELPER" "$TITLE" >/dev/null || kill "$pid"
  x_wait_exit "$pid" 20 >/dev/null
  pid=""
}
# The window as a plain PPM file $1.
shot() { xwd -silent -name "$TITLE" | xwdtopnm 2>/dev/null | pnmtoplainpnm >"$1"; }
size_of() { awk 'NR == 2 { print $1 "x" $2; exit }' "$1"; }

# The brightest pixel of one colour's hue in a part of a plain PPM file: grey-yellow pixels
# (red equal to green) whose blue is `ratio` of their red, as text of that colour blended onto
# black comes out. Prints "r g b", or "0 0 0" when there is none.
#   brightest FILE RATIO LEFT TOP WIDTH HEIGHT
brightest() {
  pamcut -left "$3" -top "$4" -width "$5" -height "$6" "$1" | pnmtoplainpnm | awk -v ratio="$2" '
    NR <= 3 { next }
    {
      for (i = 1; i <= NF; i++) {
        v[n++ % 3] = $i
        if (n % 3) continue
        r = v[0]; g = v[1]; b = v[2]
        if (r >= 24 && r - g <= 2 && g - r <= 2 && b / r > ratio - 0.05 && b / r < ratio + 0.05 && r > best) {
          best = r; br = r; bg = g; bb = b
        }
      }
    }
    END { printf "%d %d %d\n", br, bg, bb }'
}
# Percent of a colour channel.
percent() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", 100 * a / b }'; }

# The display keeps its resources when its last client leaves, so the Xft.dpi that xrdb sets
# is still there when the launcher connects.
x_session_start 1920x1200x24 || { echo "window: Xvfb does not start, skipped"; exit 77; }
mkdir -p "$work/home"
"$COPY_TOOL" folder "$work/copy" >/dev/null

for dpi in 96 144; do
  echo "Xft.dpi: $dpi" | xrdb -merge
  scale=$(awk -v d="$dpi" 'BEGIN { print d / 96 }')
  px() { awk -v s="$scale" -v n="$1" 'BEGIN { printf "%d", n * s + 0.5 }'; }
  W=$(px 640) H=$(px 540) M=$(px 28)

  # The first-run screen: body text in the default colour, the footer in olive grey.
  launch "$work/first-$dpi" || { fail "no window at $dpi dpi"; continue; }
  shot "$work/first.ppm"
  close
  [[ "$(size_of "$work/first.ppm")" == "${W}x${H}" ]] ||
    fail "at $dpi dpi the inner size is $(size_of "$work/first.ppm"), not ${W}x${H}"
  # The footer's line, and the lines below the Hall picture where the first-run text is.
  read -r fr fg fb < <(brightest "$work/first.ppm" 0.652 "$M" $((H - M - $(px 16))) $((W - 2 * M)) "$(px 16)")
  read -r br bg bb < <(brightest "$work/first.ppm" 0.522 "$M" $((M + $(px 186))) $((W - 2 * M)) "$(px 80)")
  echo "window at $dpi dpi ($W x $H): footer brightest ($fr,$fg,$fb), $(percent "$fr" 138) % of (138,138,90);" \
       "body text brightest ($br,$bg,$bb), $(percent "$br" 255) % of (255,255,133)"
  ((fr * 10 >= 138 * 9)) || fail "at $dpi dpi the footer reaches only ($fr,$fg,$fb)"
  ((br * 10 >= 255 * 9)) || fail "at $dpi dpi the body text reaches only ($br,$bg,$bb)"

  # The main screen by keyboard: Shift+Tab from PLAY reaches Help, Enter opens the help pages
  # (no Hall picture), Escape brings the main screen back.
  launch "$work/main-$dpi" "$work/copy" || { fail "no window at $dpi dpi"; continue; }
  id="$(x_window_id "$TITLE")"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool mousemove "$((W / 2))" "$((H - M - 60))"
  picture_centre() { pamcut -left "$(px 106)" -top "$(px 121)" -width 1 -height 1 "$1" | pnmtoplainpnm | tail -n1 | xargs; }
  shot "$work/main.ppm"
  [[ "$(picture_centre "$work/main.ppm")" != "0 0 0" ]] || fail "at $dpi dpi the main screen shows no Hall picture"
  xdotool key --delay 150 shift+Tab Return
  sleep 1
  shot "$work/help.ppm"
  [[ "$(picture_centre "$work/help.ppm")" == "0 0 0" ]] || fail "at $dpi dpi Shift+Tab and Enter did not open the help"
  xdotool key Escape
  sleep 1
  shot "$work/back.ppm"
  [[ "$(picture_centre "$work/back.ppm")" != "0 0 0" ]] || fail "at $dpi dpi Escape did not leave the help"
  # Keys typed faster than the frames, as on a loaded machine: with the launcher held up they
  # wait in its connection, and each one counts once it runs again. Six Tabs from PLAY go round
  # to Help (a Tab lost stops at a control of the main screen), Enter opens it. Well apart in
  # time all the same: GLFW takes a release and a press of one key within 20 ms for a key held.
  kill -STOP "$pid"
  xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Return
  kill -CONT "$pid"
  sleep 1
  shot "$work/typed-ahead.ppm"
  [[ "$(picture_centre "$work/typed-ahead.ppm")" == "0 0 0" ]] ||
    fail "at $dpi dpi keys typed ahead of the frames were lost: six Tabs and Enter did not open the help"
  close
done
exit "$failed"
