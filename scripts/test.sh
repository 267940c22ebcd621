#!/usr/bin/env bash
# Builds and runs the whole test suite: Linux, Linux under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on), the worker-thread tests under ThreadSanitizer,
# the Windows build under Wine, plain and with UndefinedBehaviorSanitizer in trap mode, the
# builds that carry DOSBox Staging with their end-to-end tests (the Windows program plays, updates
# and is released under Wine), and a short run of every fuzz target.
#
# Most of a test run is waiting (for Wine, a window, a game), so each preset's tests start as soon
# as it is built and run beside the builds of the next presets and the fuzz targets. The builds
# run at a lower priority than the tests, and the fuzz targets lower still: they take the time the
# tests leave, and a test's deadline never waits for a compiler.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO_ROOT"
# The Windows side's set-up (the libraries built from source, the Wine prefix) runs beside the
# Linux builds, which do not need it.
bash scripts/setup.sh --linux-only
source scripts/env.sh
# This run's own hit rate: the cache's counters add up every build on the machine.
mkdir -p build
export CCACHE_STATSLOG="$REPO_ROOT/build/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"
logs="$REPO_ROOT/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"

# The presets in build order: those whose tests take longest come first (the Windows ones wait
# most, for Wine and windows; the end-to-end tests of windows-staging longest of all).
presets=(linux windows-staging windows windows-ubsan linux-asan linux-tsan linux-staging)
status=0
# Each step's start, end and length in seconds since the start, printed at the end, so that the
# next slow one shows itself; steps overlap.
timings=()
record() {  # LABEL START [END]
  local end="${3:-$SECONDS}"
  timings+=("$(printf '%-36s %4d s .. %4d s  %4d s' "$1" "$2" "$end" $((end - $2)))")
}
declare -A running_label running_start running_log step_code

# Starts a background step; its output goes to a log that is printed when it ends.
start_step() {  # LABEL LOG COMMAND...
  local label="$1" log="$2"
  shift 2
  # The step notes its own end: its output is printed only between builds.
  { code=0; "$@" || code=$?; echo "$SECONDS" >"$log.end"; exit $code; } >"$log" 2>&1 &
  running_label[$!]="$label"
  running_start[$!]=$SECONDS
  running_log[$!]="$log"
  echo "== $label: started"
}
# Waits for one background step, prints its output, and notes a failure.
finish_one() {
  local pid code=0
  wait -n -p pid || code=$?
  echo "== ${running_label[$pid]}: $( ((code == 0)) && echo passed || echo "FAILED (exit code $code)")"
  cat "${running_log[$pid]}"
  record "${running_label[$pid]}" "${running_start[$pid]}" "$(cat "${running_log[$pid]}.end" 2>/dev/null)"
  ((code == 0)) || status=1
  step_code[${running_label[$pid]}]=$code
  unset "running_label[$pid]" "running_start[$pid]" "running_log[$pid]"
}
# Prints the output of steps that have ended, without waiting for the others.
finish_ended() {
  local pid
  for pid in "${!running_label[@]}"; do
    kill -0 "$pid" 2>/dev/null || finish_one
  done
}

build() {  # PRESET
  local start=$SECONDS
  echo "== $1: build"
  nice -n 10 cmake --preset "$1" >/dev/null || return 1
  nice -n 10 cmake --build --preset "$1" || return 1
  record "$1: configure and build" "$start"
}

# Waits for the step LABEL, printing the others that end meanwhile; fails when it failed.
wait_for_step() {  # LABEL
  while [[ -z "${step_code[$1]:-}" ]]; do
    finish_one
  done
  [[ "${step_code[$1]}" == 0 ]]
}

start_step "Windows set-up" "$logs/win-deps.log" bash scripts/win-deps.sh
windows_ready=""
for preset in "${presets[@]}"; do
  if [[ $preset == windows* && -z $windows_ready ]]; then
    if wait_for_step "Windows set-up"; then windows_ready=yes; else windows_ready=no; fi
  fi
  if [[ $preset == windows* && $windows_ready == no ]]; then
    echo "== $preset: not built, the Windows set-up failed"
  elif build "$preset"; then
    start_step "$preset: test" "$logs/$preset.log" ctest --preset "$preset"
  else
    status=1
  fi
  finish_ended
  # The fuzz targets run for a minute each whatever else runs: started early, they use the time
  # the other steps wait.
  if [[ $preset == linux ]]; then
    if build fuzz; then
      start_step "fuzz" "$logs/fuzz.log" nice -n 19 bash scripts/fuzz.sh "${ZOR_FUZZ_SECONDS:-60}"
    else
      status=1
    fi
  fi
done
while ((${#running_label[@]})); do
  finish_one
done

echo "== time per step (seconds since the start)"
printf '%s\n' "${timings[@]}"
printf '%-36s %4d s\n' "all, with the set-up" "$SECONDS"
ccache --show-log-stats 2>/dev/null | grep -iE 'hit|miss' | head -3 || true
exit $status
