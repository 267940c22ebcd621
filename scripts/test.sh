#!/usr/bin/env bash
# Builds and runs the whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO_ROOT"
bash scripts/setup.sh
source scripts/env.sh

status=0
for preset in linux linux-asan windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if ! ctest --preset "$preset"; then
    status=1
  fi
done
ccache --show-stats 2>/dev/null | grep -iE 'hit|miss' | head -3 || true
exit $status
