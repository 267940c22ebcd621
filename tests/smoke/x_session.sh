# Shared by the smoke test, the screenshot script and the window measurements: a private Xvfb
# display and the launcher's window on it. Source it; every wait is bounded.

# Starts Xvfb on a free display and exports DISPLAY. Returns 1 when Xvfb cannot run.
# $1: the screen (default 1024x768x24). -noreset keeps the display as it is when its last client
# leaves and the next one comes.
x_session_start() {
  command -v Xvfb >/dev/null || return 1
  local fd_file screen="${1:-1024x768x24}"
  fd_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
  X_SESSION_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    if [[ -s "$fd_file" ]]; then
      export DISPLAY=":$(head -n1 "$fd_file")"
      rm -f "$fd_file"
      return 0
    fi
    kill -0 "$X_SESSION_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$fd_file"
  return 1
}

# Ends a test as skipped (exit 77) unless every tool is on PATH, naming the first one missing.
#   x_session_need TEST_NAME TOOL...
x_session_need() {
  local name="$1" tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is not installed, skipped"; exit 77; }
  done
}

# On the script's exit, whatever ends it: kills the processes whose ids the named variables then
# hold, stops Xvfb and removes the folder $1.
#   x_session_clean_on_exit FOLDER [PID_VARIABLE...]
x_session_clean_on_exit() {
  X_SESSION_FOLDER="$1"
  shift
  X_SESSION_PID_VARIABLES="$*"
  trap x_session_clean EXIT
}
x_session_clean() {
  local variable
  for variable in $X_SESSION_PID_VARIABLES; do
    [[ -n "${!variable:-}" ]] && kill -- "${!variable}" 2>/dev/null
  done
  x_session_stop
  rm -rf "$X_SESSION_FOLDER"
}

x_session_stop() {
  [[ -n "${X_SESSION_PID:-}" ]] && kill "$X_SESSION_PID" 2>/dev/null && wait "$X_SESSION_PID" 2>/dev/null
  X_SESSION_PID=""
}

# The id of the top-level window with this exact title, or nothing.
x_window_id() {
  xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" 'index($0, t) { print $1; exit }'
}

# Waits up to $2 seconds for the window titled $1; prints its id.
x_wait_window() {
  local title="$1" seconds="$2" id="" i
  for ((i = 0; i < seconds * 10; i++)); do
    id="$(x_window_id "$title")"
    [[ -n "$id" ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Saves the window titled $1 as a PNG file $2.
x_screenshot() {
  xwd -silent -name "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"
  [[ -s "$2" ]]
}

# Waits up to $2 seconds for process $1 to end; its exit code, or 124 after the time-out.
x_wait_exit() {
  local pid="$1" seconds="$2" i
  for ((i = 0; i < seconds * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      return $?
    fi
    sleep 0.1
  done
  return 124
}
