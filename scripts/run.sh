#!/usr/bin/env bash
# Builds the launcher natively and runs it (arguments are passed on). A development build plays
# against the development Hall on 127.0.0.1:5000, so that server is started first when nothing
# listens there; it keeps running after the launcher ends (`pkill -x zor-hall-server` stops it).
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO_ROOT"
bash scripts/setup.sh --linux-only
source scripts/env.sh
cmake --preset linux
cmake --build --preset linux --target zor_ascendra zor_hall_server zor_synthetic_copy_tool

hall_listens() { (exec 3<>/dev/tcp/127.0.0.1/5000) 2>/dev/null; }

if ! hall_listens; then
  log="${XDG_RUNTIME_DIR:-/tmp}/zor-hall-server.log"
  # Its own session: the game started from the launcher may outlive both this shell and the
  # launcher, and still needs the server.
  setsid -f ./build/linux/bin/zor-hall-server >"$log" 2>&1 </dev/null
  up=0
  for _ in $(seq 50); do
    hall_listens && { up=1; break; }
    sleep 0.1
  done
  if ((up)); then
    echo "run: the development Hall listens on 127.0.0.1:5000 (log: $log)"
  else
    echo "run: the development Hall did not start, see $log" >&2
  fi
fi
exec ./build/linux/bin/zor-ascendra "$@"
