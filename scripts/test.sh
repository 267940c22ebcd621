#!/usr/bin/env bash
# Builds and runs the whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on), the worker-thread tests under ThreadSanitizer,
# the Windows build under Wine, plain and with UndefinedBehaviorSanitizer in trap mode, the
# builds that carry DOSBox Staging with their end-to-end tests (the Windows program plays, updates
# and is released under Wine), and a short run of every fuzz target.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO_ROOT"
bash scripts/setup.sh
source scripts/env.sh
# This run's own hit rate: the cache's counters add up every build on the machine.
mkdir -p build
export CCACHE_STATSLOG="$REPO_ROOT/build/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"

status=0
# Each step's wall time, printed at the end, so that the next slow one shows itself.
timings=()
timed() {
  local label="$1" start=$SECONDS
  shift
  "$@"
  local code=$?
  timings+=("$(printf '%-28s %4d s' "$label" $((SECONDS - start)))")
  return $code
}
for preset in linux linux-asan linux-tsan windows windows-ubsan linux-staging windows-staging; do
  echo "== $preset"
  timed "$preset: configure" cmake --preset "$preset" >/dev/null
  timed "$preset: build" cmake --build --preset "$preset"
  if ! timed "$preset: test" ctest --preset "$preset"; then
    status=1
  fi
done
echo "== fuzz"
if ! timed "fuzz" bash scripts/fuzz.sh "${ZOR_FUZZ_SECONDS:-60}"; then
  status=1
fi
echo "== time per step"
printf '%s\n' "${timings[@]}"
printf '%-28s %4d s\n' "all, with the set-up" "$SECONDS"
ccache --show-log-stats 2>/dev/null | grep -iE 'hit|miss' | head -3 || true
exit $status
