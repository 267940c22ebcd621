#!/usr/bin/env bash
# The real program in a real window under Xvfb: a fresh data folder and home, the window comes
# up, a screenshot is taken, start-up has written what it must, the window is closed and the
# program ends with exit code 0.
#   smoke_test.sh linux PROGRAM CLOSE_HELPER SHOT
#   smoke_test.sh wine  PROGRAM CLOSE_HELPER SHOT     (the Windows program under Wine)
# Exit code 77 (skipped) when Xvfb or the X tools are not installed.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_ROOT="$(cd "$HERE/../.." && pwd)"
MODE="$1" PROGRAM="$2" CLOSE_HELPER="$3" SHOT="$4"
TITLE="Grimholt Ascendra"
source "$HERE/x_session.sh"
source "$HERE/private_wine.sh"

x_session_need smoke Xvfb xwininfo xwd xwdtopnm pnmtopng
[[ -x "$CLOSE_HELPER" ]] || { echo "smoke: no $CLOSE_HELPER, skipped"; exit 77; }

work="$(mktemp -d)"
# Under Wine in a prefix of its own, whose programs (a debugger a crash started, say) end with the test.
prefix="$work/wineprefix"
private_wine_clean_on_exit "$prefix" "$work" pid
if [[ "$MODE" == wine ]]; then
  private_wine_make_for_test "$prefix" smoke
fi
x_session_start || { echo "smoke: Xvfb does not start, skipped"; exit 77; }
mkdir -p "$work/home"
data="$work/data"

if [[ "$MODE" == wine ]]; then
  # Wine sees the Linux file system as drive Z:.
  data_env="Z:${data//\//\\}"
  installed="$data/ZOR Ascendra.exe"
  ZOR_WINE_KEEP_DISPLAY=1 ZOR_WINEPREFIX="$prefix" HOME="$work/home" ZOR_DATA="$data_env" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    bash "$REPO_ROOT/scripts/wine-run.sh" "$PROGRAM" >"$work/out.log" 2>&1 &
  wait_seconds=120
else
  installed="$data/ZOR Ascendra"
  HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ZOR_DATA="$data" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    "$PROGRAM" >"$work/out.log" 2>&1 &
  wait_seconds=30
fi
pid=$!

fail() {
  echo "smoke: $*" >&2
  cat "$work/out.log" >&2
  exit 1
}

x_wait_window "$TITLE" "$wait_seconds" >/dev/null || fail "no window titled \"$TITLE\" within $wait_seconds s"
# The window exists before start-up has run; settings.json is written just before the first frame.
for ((i = 0; i < wait_seconds * 10; i++)); do
  [[ -f "$data/settings.json" ]] && break
  sleep 0.1
done
sleep 1
x_screenshot "$TITLE" "$SHOT" || fail "no screenshot"
[[ -f "$data/settings.json" ]] || fail "no settings.json"
grep -q '"launcher_version": "0.2.2"' "$data/settings.json" || fail "settings.json: $(cat "$data/settings.json")"
[[ -f "$installed" ]] || fail "no installed copy at $installed"
cmp -s "$installed" "$PROGRAM" || fail "the installed copy differs from the program"
ls "$data"/app/*/.complete >/dev/null 2>&1 || fail "the payload is not unpacked"
ls "$data"/app/*/files/ZOR.COM >/dev/null 2>&1 || fail "the payload has no ZOR.COM"

"$CLOSE_HELPER" "$TITLE" || fail "could not ask the window to close"
x_wait_exit "$pid" 30
code=$?
pid=""
[[ $code == 0 ]] || fail "exit code $code after closing the window"
crash="$(private_wine_crash "$work/out.log")" && fail "it crashed while closing: $crash"
echo "smoke: window, screenshot ($SHOT), settings, installed copy and payload all there; exit code 0"
