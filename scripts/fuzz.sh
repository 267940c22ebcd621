#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each for SECONDS (default 60) on a copy of its
# seed corpus in fuzz/corpus and of what earlier runs on this machine found ($ZOR_FUZZ_CORPUS,
# by default $ZOR_CACHE/fuzz-corpus), two at a time when the machine has two cores or more. Prints each
# target's executions, coverage and crashes; exits non-zero when any target crashed, naming the
# file that holds the crashing input (kept below build/fuzz/crashes).
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO_ROOT"
source scripts/env.sh

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin="$REPO_ROOT/build/fuzz/bin"
crashes="$REPO_ROOT/build/fuzz/crashes"
logs="$REPO_ROOT/build/fuzz/logs"
mkdir -p "$crashes" "$logs"
# The targets that touch files do so on every input: a RAM-backed scratch folder when there is one.
scratch_base="${TMPDIR:-/tmp}"
[[ -d /dev/shm && -w /dev/shm ]] && scratch_base=/dev/shm
work="$(mktemp -d "$scratch_base/zor-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT

export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-16 || echo /usr/lib/llvm-16/bin/llvm-symbolizer)}"
export UBSAN_OPTIONS="print_stacktrace=1"

# target and its own options: input length, and for the zip reader a malloc limit just above its
# 64 MiB bound on one file, so an entry over the bound that is allocated before it is refused
# counts as a crash.
targets=(
  "fuzz_settings -max_len=4096"
  "fuzz_manifest -max_len=4096"
  "fuzz_version -max_len=256"
  "fuzz_game_cfg -max_len=4096"
  "fuzz_zip_copy -max_len=16384 -malloc_limit_mb=80"
  "fuzz_payload -max_len=8192"
)

# What earlier runs on this machine found, beside the compiler cache: each run starts from it as
# well as from the seeds and adds what it finds, so the short runs of the test command add up.
kept="${ZOR_FUZZ_CORPUS:-$ZOR_CACHE/fuzz-corpus}"
mkdir -p "$kept" 2>/dev/null && [[ -w "$kept" ]] || kept=""

run_target() {
  local name="$1"; shift
  local corpus="$work/corpus/$name"
  mkdir -p "$corpus" "$work/tmp/$name"
  cp -r "$REPO_ROOT/fuzz/corpus/$name/." "$corpus/"
  [[ -n "$kept" && -d "$kept/$name" ]] && cp -rn "$kept/$name/." "$corpus/"
  set +e
  TMPDIR="$work/tmp/$name" "$bin/$name" "$corpus" "$@" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/$name-" >"$logs/$name.log" 2>&1
  echo $? >"$work/$name.rc"
  set -e
  # Kept: the run's corpus merged down to the inputs that each add coverage. Copied back whole,
  # it grew by every input the fuzzer later replaced with a smaller one (13 000 files for 1 700
  # inputs' worth of coverage). It is swapped in whole, so a run of another checkout saving its
  # own at the same time leaves one of the two.
  if [[ -n "$kept" ]]; then
    local merged="$kept/.$name.new.$$" old="$kept/.$name.old.$$"
    rm -rf "$merged" "$old"
    mkdir -p "$merged"
    if TMPDIR="$work/tmp/$name" "$bin/$name" -merge=1 "$merged" "$corpus" "$@" -timeout=20 -rss_limit_mb=2048 \
      >"$logs/$name.merge.log" 2>&1; then
      [[ ! -d "$kept/$name" ]] || mv -T "$kept/$name" "$old" || true
      mv -T "$merged" "$kept/$name" 2>/dev/null || true
    fi
    rm -rf "$merged" "$old"
  fi
  find "$corpus" -type f | wc -l >"$work/$name.corpus"
}

jobs_at_once=1
# Two at a time on two cores; with more, half the cores, so that the tests beside them keep room.
cores="$(nproc)"
((cores >= 2)) && jobs_at_once=$((cores / 2 > 2 ? cores / 2 : 2))
for entry in "${targets[@]}"; do
  read -r -a words <<<"$entry"
  while [[ "$(jobs -rp | wc -l)" -ge "$jobs_at_once" ]]; do wait -n || true; done
  echo "== ${words[0]}: ${seconds}s"
  run_target "${words[@]}" &
done
wait

status=0
printf '\n%-15s %12s %8s %7s %7s %7s  %s\n' target executions exec/s cov ft corpus crashes
for entry in "${targets[@]}"; do
  name="${entry%% *}"
  log="$logs/$name.log"
  rc="$(cat "$work/$name.rc")"
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  [[ -n "$executions" ]] || executions="$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")"
  crash="$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1)"
  found=0
  if [[ "$rc" != 0 || -n "$crash" ]]; then found=1; status=1; fi
  printf '%-15s %12s %8s %7s %7s %7s  %s\n' "$name" "${executions:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "$(cat "$work/$name.corpus")" "$found"
  if [[ "$found" == 1 ]]; then
    echo "   exit code $rc; input: ${crash:-none written}; log: $log"
    grep -m3 -E 'property broken|ERROR: |SUMMARY: ' "$log" | sed 's/^/   /' || true
  fi
done
exit $status
