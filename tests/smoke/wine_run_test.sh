#!/usr/bin/env bash
# scripts/wine-run.sh, the runner of every Windows test program: the program's output, error
# output, input and exit code pass through, and the run ends with the program even while a process
# it started runs on holding its output, as Wine's desktop process does.
#   wine_run_test.sh WINE_RUN HELPER
# HELPER: zor_argdump.exe, which runs until a file appears. Exit code 77 (skipped) when Wine or the
# Wine prefix is missing.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WINE_RUN="$1" HELPER="$2"
source "$HERE/x_session.sh"
source "$HERE/private_wine.sh"

x_session_need wine-run wine wineserver
work="$(mktemp -d)"
prefix="$work/prefix"
# A session of its own, whose programs the clean-up ends.
private_wine_clean_on_exit "$prefix" "$work"
private_wine_make_for_test "$prefix" wine-run
export ZOR_WINEPREFIX="$prefix"
run() { bash "$WINE_RUN" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# cmd ends its lines with CR LF and keeps the blank before a redirection.
text() { tr -d '\r' <"$1" | sed 's/ *$//'; }

failures=0
fail() {
  echo "wine-run: FAILED: $*" >&2
  ((++failures))
}

# Into files, and into pipes as ctest reads them.
streams='echo to output& echo to errors 1>&2& exit 3'
run cmd.exe /c "$streams" >"$work/files-out" 2>"$work/files-err"
echo $? >"$work/files-code"
{
  run cmd.exe /c "$streams" 2>&1 >&3 3>&- | cat >"$work/pipes-err"
  echo "${PIPESTATUS[0]}" >"$work/pipes-code"
} 3>&1 | cat >"$work/pipes-out"
for via in files pipes; do
  [[ "$(cat "$work/$via-code")" == 3 ]] || fail "into $via: exit code $(cat "$work/$via-code"), not 3"
  [[ "$(text "$work/$via-out")" == "to output" ]] ||
    fail "into $via: standard output \"$(text "$work/$via-out")\", not \"to output\""
  [[ "$(text "$work/$via-err")" == "to errors" ]] ||
    fail "into $via: standard error \"$(text "$work/$via-err")\", not \"to errors\""
done

printf 'one\nx two\n' | run find.exe "x" >"$work/found" 2>&1
[[ "$(text "$work/found")" == "x two" ]] || fail "find read \"$(text "$work/found")\" from standard input, not \"x two\""

# The program starts a helper that inherits its output and runs until released. The runner's
# output must end with the program, not with the helper.
release="$work/release"
export ZOR_ARGDUMP_OUT="$(windows_path "$work/helper-args")" ZOR_ARGDUMP_WAIT_FOR="$(windows_path "$release")"
{
  run cmd.exe /c "start /b $(windows_path "$HELPER") left running& echo the program ends& exit 4" 2>&1
  echo $? >"$work/left-code"
} | cat >"$work/left-out" &
reader=$!
for ((i = 0; i < 300; i++)); do
  kill -0 "$reader" 2>/dev/null || break
  sleep 0.1
done
for ((j = 0; j < 300; j++)); do
  [[ -s "$work/helper-args" ]] && break
  sleep 0.1
done
if ((i == 300)); then
  fail "the run's output did not end within 30 s of the program's end: it waits for the helper the program left running"
elif [[ -z "$(private_wine_pids "$prefix" zor_argdump)" ]]; then
  # Without the helper still running, the check above proves nothing.
  fail "the helper the program started was not running when the run ended ($(cat "$work/helper-args" 2>/dev/null))"
fi
touch "$release"
wait "$reader"
[[ "$(text "$work/left-out")" == "the program ends" ]] ||
  fail "the run with a helper left running wrote \"$(text "$work/left-out")\", not \"the program ends\""
[[ "$(cat "$work/left-code")" == 4 ]] || fail "the run with a helper left running ended with $(cat "$work/left-code"), not 4"

((failures == 0)) || exit 1
echo "wine-run: output, errors, input and exit code pass through; the run ends with its program"
