#!/usr/bin/env bash
# Run a Windows program under Wine with the project's Wine prefix, headless by default.
# Used as CMAKE_CROSSCOMPILING_EMULATOR, so stdio and the exit code pass through.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

ZOR_CACHE="${ZOR_CACHE:-/var/cache/zor-ascendra}"
# ZOR_WINEPREFIX: a copy of the prefix of one's own, whose Wine session no other run shares.
export WINEPREFIX="${ZOR_WINEPREFIX:-$ZOR_CACHE/wineprefix}"
export WINEDEBUG=-all
# No Mono/Gecko: they are not installable offline and the prompts would hang a headless run.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ "${ZOR_WINE_KEEP_DISPLAY:-0}" == 1 ]]; then
  mode="display ${DISPLAY:-}"
else
  unset DISPLAY WAYLAND_DISPLAY
  mode=headless
fi

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "wine-run: no Wine prefix at $WINEPREFIX (run scripts/win-deps.sh)" >&2
  exit 2
fi

# One wineserver and Wine's service processes are kept alive between runs (-p10: ten
# seconds after the last program): a cold start costs seconds per program, a warm one a
# fraction of a second. They are started here, detached from our stdio: started by the
# program itself they would inherit its stdout, and a runner reading it (ctest) would wait
# until they exit.
# Wine fixes the graphics driver when the session starts, so a headless session cannot
# open windows and a session bound to a display dies with it: a run of the other kind
# waits for the running session to end first.
# The lock serialises this between parallel runs; the long-lived processes must not
# inherit its fd, or they would hold it. `wineserver -p10` exits 2 when a server is up.
mode_file="$WINEPREFIX/.zor-wine-mode"
(
  flock 8
  if ! wineserver -p10 </dev/null >/dev/null 2>&1 8>&-; then
    if [[ "$(cat "$mode_file" 2>/dev/null)" == "$mode" ]]; then
      exit 0
    fi
    wineserver -w </dev/null >/dev/null 2>&1 8>&- || true
    wineserver -p10 </dev/null >/dev/null 2>&1 8>&- || true
  fi
  printf '%s\n' "$mode" >"$mode_file"
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 8>&- || true
) 8>"$WINEPREFIX/.zor-wine-run.lock"

# Wine's processes that outlive the program can inherit its output: the session's desktop process
# (explorer.exe /desktop) is started, with its stderr, by the first program that needs a desktop
# whenever the desktop has closed (a second after its last program), and it stays while any other
# program of the session uses it. Holding a pipe, it would keep the reader (ctest) waiting long
# after the program ended. So output to a pipe goes through a file of the program's own that is
# copied into the pipe until the program exits; a process that inherits it holds only the file.
# Output to a file goes there directly, so it is whole when the program's exit is seen.
relay="$(mktemp -d)"
# $$ is the program once exec has replaced this shell. Each copier reads through a descriptor
# opened here: a background command makes its own redirections later, maybe after the removal.
if [[ -p /dev/stdout || -S /dev/stdout ]]; then
  : >"$relay/out"
  exec 9<"$relay/out"
  tail -s 0.1 -c +1 -f --pid=$$ <&9 9<&- &
  exec >"$relay/out" 9<&-
fi
if [[ -p /dev/stderr || -S /dev/stderr ]]; then
  : >"$relay/err"
  exec 9<"$relay/err"
  tail -s 0.1 -c +1 -f --pid=$$ <&9 9<&- >&2 &
  exec 2>"$relay/err" 9<&-
fi
rm -rf "$relay"
exec wine "$@"
