#!/usr/bin/env bash
# Builds tools of the project for this machine (zor-publish, zor_synthetic_copy, ...) in a
# folder of their own, for scripts that make or test a Windows release.
#   scripts/host-tools.sh BUILD_DIR TARGET...
# The programs end up in BUILD_DIR/bin. What cmake says goes to BUILD_DIR.log, its tail to
# standard error when a step fails.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ $# -lt 2 ]]; then
  echo "usage: $0 BUILD_DIR TARGET..." >&2
  exit 2
fi
dir="$1"
shift
source "$REPO_ROOT/scripts/env.sh"
mkdir -p "$dir"
log="$dir.log"
if ! cmake -S "$REPO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF >"$log" 2>&1 ||
   ! cmake --build "$dir" --target "$@" -j "${ZOR_JOBS:-2}" >>"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "host-tools: building $* in $dir failed (all of it in $log)" >&2
  exit 1
fi
