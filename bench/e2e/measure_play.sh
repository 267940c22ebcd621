#!/usr/bin/env bash
# The launcher end to end with the real DOSBox Staging 0.83 its payload carries, on Linux and as
# the Windows program under Wine, side by side in one run. Prints figures and a verdict per goal;
# asserts nothing timed.
#   1. the program's own first-start unpack of the payload (zor_bench_unpack, timed in the
#      process, so no program or Wine start counts) against `unzip -q` of the same payload.zip
#      into the same file system: goal no slower;
#   2. first start with a fresh data folder (unpack, self-install, first frame) to the first
#      frame (its top left pixel read in-process every 2 ms, bench/ui/first_frame.sh): goal on
#      Linux under 1.5 s, under Wine printed; beside it a warm start of the installed copy, and
#      under Wine the start of a bare Wine program;
#   3. PLAY to the first frame that shows the Hall's "Account name:" prompt (zor_play_watch
#      clicks PLAY and keeps every changed frame from the Hall's connect on, each timed within a
#      few milliseconds; tesseract reads them afterwards): Linux with the payload's Staging, Linux
#      with Debian's classic dosbox (the plain `linux` build, which carries none and finds the
#      installed one), and Wine with the Windows payload's Staging; each full screen and in a
#      window, under a small window manager (evilwm) as on a desktop. Beside each run, the
#      floor: the same emulator started directly, as by hand, with the run's own command line,
#      zor.conf, game folder, working folder and (on Linux) environment, timed the same way from
#      its start to the same prompt (the same watch, from the Hall's connect on). Goal: at most
#      1.25x that floor; the launcher's own share is the difference. Printed beside it, two narrower
#      floors: the same program whose autoexec only exits, to the shell's exit (Staging's log
#      times it; classic's has none, so there the whole run), plus the greeting's transfer time
#      (90 bytes at 19200 baud, 10 bits each: 47 ms), which leaves out the mount, ZORRUN.BAT, the
#      game's loading and the modem's dial; and in a window the emulator whose autoexec only
#      writes the prompt's words, to the first frame that shows them (watched from its start).
# Medians over RUNS runs (UNPACK_RUNS for the unpack). Everything runs on one Xvfb display with
# Mesa's software OpenGL; Wine runs in a private copy of the project's Wine prefix.
#   bash bench/e2e/measure_play.sh
# Environment: RUNS (default 3), UNPACK_RUNS (default 5), WITH_WINE=0 for Linux only, NO_BUILD=1
# to take the build folders as they are (else it configures and builds linux, linux-staging and
# windows-staging, -j2), ZOR_STAGING_ARCHIVES (as the presets), ZOR_CACHE (the Wine prefix's).
# Needs xvfb, evilwm, x11-utils, libxtst, tesseract-ocr, unzip, dosbox, wine and python3; the Wine
# column needs scripts/setup.sh to have made the Wine prefix. Run it on an idle machine.
set -euo pipefail
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
RUNS="${RUNS:-3}"
UNPACK_RUNS="${UNPACK_RUNS:-5}"
TITLE="Grimholt Ascendra"
LINUX="$REPO_ROOT/build/linux"
STAGING="$REPO_ROOT/build/linux-staging"
WINDOWS="$REPO_ROOT/build/windows-staging"
ZOR_CACHE="${ZOR_CACHE:-/var/cache/zor-ascendra}"
source "$REPO_ROOT/tests/smoke/x_session.sh"
source "$REPO_ROOT/tests/smoke/private_wine.sh"
source "$REPO_ROOT/bench/ui/first_frame.sh"
FIRST_FRAME_PROBE="$LINUX/bin/zor_first_frame"
# The programs find their emulator and DOS files themselves, as a player's do.
unset ZOR_DOSBOX ZOR_FILES

say() { echo "measure: $*" >&2; }
for tool in Xvfb evilwm xwininfo tesseract unzip dosbox python3; do
  command -v "$tool" >/dev/null || { say "$tool is not installed"; exit 1; }
done
with_wine="${WITH_WINE:-1}"
if ((with_wine)) && { ! command -v wine >/dev/null || [[ ! -f "$ZOR_CACHE/wineprefix/system.reg" ]]; }; then
  say "no Wine or no Wine prefix at $ZOR_CACHE/wineprefix (scripts/setup.sh makes it): Linux only"
  with_wine=0
fi

# --- Builds ----------------------------------------------------------------------------------
build() {
  local preset="$1"
  shift
  say "building $preset: $*"
  cmake --preset "$preset" >/dev/null || return 1
  cmake --build "$REPO_ROOT/build/$preset" -j2 --target "$@" >/dev/null || return 1
}
if [[ "${NO_BUILD:-0}" != 1 ]]; then
  source "$REPO_ROOT/scripts/env.sh"
  cd "$REPO_ROOT"
  build linux zor_ascendra zor_hall_server zor_synthetic_copy_tool zor_close_window zor_play_watch zor_first_frame
  build linux-staging zor_ascendra zor_bench_unpack
  ((with_wine)) && build windows-staging zor_ascendra zor_bench_unpack zor_powershell_standin
fi
for f in "$LINUX/bin/zor-ascendra" "$LINUX/bin/zor-hall-server" "$LINUX/bin/zor_synthetic_copy" \
         "$LINUX/bin/zor_close_window" "$LINUX/bin/zor_play_watch" "$LINUX/bin/zor_first_frame" \
         "$STAGING/bin/zor-ascendra" "$STAGING/bin/zor_bench_unpack"; do
  [[ -x "$f" ]] || { say "no $f: build it first"; exit 1; }
done
if ((with_wine)); then
  for f in "$WINDOWS/bin/zor-ascendra.exe" "$WINDOWS/bin/zor_bench_unpack.exe" "$WINDOWS/bin/powershell-standin/powershell.exe"; do
    [[ -f "$f" ]] || { say "no $f: build it first"; exit 1; }
  done
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zor-measure-play.XXXXXX")"
FIRST_FRAME_DIR="$work"
pid="" HALL_PID="" keeper_pid="" wm_pid=""
prefix="$work/wineprefix"
cleanup() {
  # Whatever is already gone, the rest is still cleaned up.
  set +e
  # The private prefix's programs are all this run's.
  private_wine_stop "$prefix"
  x_session_clean
}
x_session_clean_on_exit "$work" pid HALL_PID keeper_pid wm_pid FIRST_FRAME_PID
trap cleanup EXIT
mkdir -p "$work/home"
"$LINUX/bin/zor_synthetic_copy" folder "$work/copy" >/dev/null

now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The figures of a file of milliseconds, one a line: "a, b, c".
runs_of() { paste -sd, "$1" | sed 's/,/, /g'; }
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }

# --- 1. Unpacking ----------------------------------------------------------------------------
# Sets ours: the milliseconds the command (then its arguments) reports for the unpack.
unpack_ours() {
  sync
  ours="$("$@" | tr -d '\r' | awk '/^unpack_ms / { print $2 }')"
  [[ -n "$ours" ]]
}
# Sets theirs: the milliseconds of `unzip -q $1`.
unpack_unzip() {
  sync
  local start
  start=$(now_ms)
  unzip -q "$1" -d "$work/unpack/unzip" || return 1
  theirs=$(($(now_ms) - start))
}
# Prints the milliseconds of ours, then of unzip. $1: which goes first (ours, unzip), $2:
# payload.zip, then the command that unpacks the embedded payload into $work/unpack/data.
unpack_round() {
  local first="$1" zip="$2" ours theirs
  shift 2
  rm -rf "$work/unpack"
  mkdir -p "$work/unpack"
  if [[ "$first" == ours ]]; then
    unpack_ours "$@" && unpack_unzip "$zip" || return 1
  else
    unpack_unzip "$zip" && unpack_ours "$@" || return 1
  fi
  printf '%s\n%s\n' "$ours" "$theirs"
}
# $1: the key (linux, wine), $2: payload.zip, then the command as for unpack_round.
measure_unpack() {
  local key="$1" zip="$2" r figures
  shift 2
  : >"$work/$key.unpack"
  : >"$work/$key.unzip"
  for ((r = 1; r <= UNPACK_RUNS; r++)); do
    # Each goes first in every other round, so neither always finds the other's pages cached.
    figures="$(unpack_round "$( ((r % 2)) && echo ours || echo unzip)" "$zip" "$@")" ||
      { say "$key: unpacking failed"; return 0; }
    sed -n 1p <<<"$figures" >>"$work/$key.unpack"
    sed -n 2p <<<"$figures" >>"$work/$key.unzip"
  done
  local entries
  entries="$(unzip -Z1 "$zip" | grep -vc '/$')"
  say "$key payload: $(stat -c %s "$zip") bytes, $entries files, $(du -sm "$work/unpack/unzip" | cut -f1) MB unpacked"
}

# --- Windows in Wine: a private prefix, kept warm ---------------------------------------------
# $@: the Windows program and its arguments, on the display, in the private prefix.
wine_run() {
  ZOR_WINE_KEEP_DISPLAY=1 ZOR_WINEPREFIX="$prefix" bash "$REPO_ROOT/scripts/wine-run.sh" "$@"
}
# The private prefix's processes whose command line holds $1.
wine_pids() { private_wine_pids "$prefix" "$1"; }

x_session_start 1280x1024x24 || { say "Xvfb does not start"; exit 1; }
# A desktop's window manager: without one SDL waits for an answer before it goes full screen.
evilwm >/dev/null 2>&1 &
wm_pid=$!
if ((with_wine)); then
  say "copying the Wine prefix"
  private_wine_make "$prefix" || { say "the Wine prefix cannot be copied"; exit 1; }
  # As on Windows: the profile's folders are folders, and PowerShell makes the shortcuts (Wine's
  # makes none, so every warm start would try again).
  for link in "$prefix"/drive_c/users/*/*; do
    [[ -L "$link" ]] && rm "$link" && mkdir "$link"
  done
  cp "$WINDOWS/bin/powershell-standin/powershell.exe" "$prefix/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
  # A console program that waits for its input keeps Wine's server and services up between the
  # measured starts, as on a Windows machine where they are always there.
  mkfifo "$work/keeper"
  wine_run cmd.exe <"$work/keeper" >/dev/null 2>&1 &
  keeper_pid=$!
  exec 7>"$work/keeper"
  start=$(now_ms)
  wine_run cmd.exe /c exit >/dev/null 2>&1
  wine_boot_ms=$(($(now_ms) - start))
  : >"$work/wine.bare"
  for ((r = 1; r <= RUNS; r++)); do
    start=$(now_ms)
    wine_run cmd.exe /c exit >/dev/null 2>&1
    echo $(($(now_ms) - start)) >>"$work/wine.bare"
  done
fi

say "unpacking: Linux"
measure_unpack linux "$STAGING/src/main/payload.zip" "$STAGING/bin/zor_bench_unpack" "$work/unpack/data"
if ((with_wine)); then
  say "unpacking: Wine"
  measure_unpack wine "$WINDOWS/src/main/payload.zip" wine_run "$WINDOWS/bin/zor_bench_unpack.exe" \
    "$(winpath "$work/unpack/data")"
fi
rm -rf "$work/unpack"

# --- The window ------------------------------------------------------------------------------
# $1: kind (linux, wine), $2: data folder, then the program and its arguments. Sets pid.
launch() {
  local kind="$1" data="$2"
  shift 2
  if [[ "$kind" == wine ]]; then
    HOME="$work/home" ZOR_DATA="$(winpath "$data")" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
      wine_run "$@" >>"$work/program.log" 2>&1 &
  else
    HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" ZOR_DATA="$data" \
      ZOR_UPDATE_BASE="http://127.0.0.1:9/" "$@" >>"$work/program.log" 2>&1 &
  fi
  pid=$!
}
# Launches as launch does and waits up to $3 seconds for the first frame, which paints the top
# left corner white (the gem of the border); sets frame_ms to the milliseconds from the start.
# 1 when it does not come or the program ends. $1: kind, $2: data folder, $3: seconds, then the
# program and its arguments.
launch_to_frame() {
  local kind="$1" data="$2" seconds="$3" start
  shift 3
  frame_ms=""
  first_frame_watch "$TITLE" 4 4 "$seconds" || { say "the first-frame probe does not start"; return 1; }
  start=$(now_ms)
  launch "$kind" "$data" "$@"
  first_frame_seen "$pid" || return 1
  frame_ms=$((FIRST_FRAME_AT - start))
}
# Closes the window and waits for the program; a program that stays is ended.
close_program() {
  "$LINUX/bin/zor_close_window" "$TITLE" >/dev/null 2>&1 || true
  x_wait_exit "$pid" 60 >/dev/null || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  # A window of the program may outlive the wine process that started it.
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -z "$(x_window_id "$TITLE")" ]] && break
    sleep 0.1
  done
  pid=""
}

# --- 2. First start --------------------------------------------------------------------------
# Milliseconds from the start to the first frame, or nothing. $1: key, $2: kind, $3: seconds to
# wait, $4: the data folder, then the program and its arguments.
time_start() {
  local key="$1" kind="$2" seconds="$3" data="$4"
  shift 4
  if launch_to_frame "$kind" "$data" "$seconds" "$@"; then
    echo "$frame_ms"
  else
    say "$key: no first frame within $seconds s"
    tail -n 5 "$work/program.log" >&2
  fi
  close_program
}
# Each run a first start with a fresh data folder and home, then a warm start of the installed
# copy there, as through its shortcut: what the first start costs beyond that. $1: key, $2: kind,
# $3: seconds to wait, $4: the installed program's name, $5: the program. Leaves the data folder
# of the last run in $work/$key.data.
measure_first_start() {
  local key="$1" kind="$2" seconds="$3" installed="$4" program="$5" r
  : >"$work/$key.first"
  : >"$work/$key.warm"
  for ((r = 1; r <= RUNS; r++)); do
    rm -rf "$work/$key.data" "$work/home"
    mkdir -p "$work/home"
    time_start "$key" "$kind" "$seconds" "$work/$key.data" "$program" >>"$work/$key.first"
    time_start "$key" "$kind" "$seconds" "$work/$key.data" "$work/$key.data/$installed" >>"$work/$key.warm"
  done
}

# As a player's first start of the downloaded program: no game copy yet.
say "first start: Linux"
measure_first_start linux linux 60 "ZOR Ascendra" "$STAGING/bin/zor-ascendra"
if ((with_wine)); then
  say "first start: Wine"
  measure_first_start wine wine 240 "ZOR Ascendra.exe" "$WINDOWS/bin/zor-ascendra.exe"
fi

# --- 3. PLAY to the account prompt -------------------------------------------------------------
hall_start "$LINUX/bin/zor-hall-server" "$work/hall.log" || { say "the Hall server does not start"; exit 1; }
port=$HALL_PORT

# The emulator processes of the run: on Linux the launcher's children, under Wine the private
# prefix's dosbox.exe.
emulator_pids() {
  if [[ "$1" == wine ]]; then
    wine_pids dosbox.exe
  else
    pgrep -P "$pid" || true
  fi
}
# The greeting with the prompt: 90 bytes at 19200 baud, ten bits a byte.
GREETING_MS=47
# Read leniently: in a window, the launcher's own text on the same line may run into the word.
shows_prompt() { tesseract "$1" stdout 2>/dev/null | grep -qi "count name:"; }
# The time of the first captured frame that shows the prompt, or nothing. Once shown it stays
# (the Hall waits for the name), so the frames are searched by halves.
#   first_prompt_frame [FOLDER]
first_prompt_frame() {
  local folder="${1:-$work/frames}" frames low=0 high mid
  mapfile -t frames < <(ls "$folder" | sort -n)
  high=${#frames[@]}
  ((high)) && shows_prompt "$folder/${frames[high - 1]}" || return 0
  high=$((high - 1))
  while ((low < high)); do
    mid=$(((low + high) / 2))
    if shows_prompt "$folder/${frames[mid]}"; then high=$mid; else low=$((mid + 1)); fi
  done
  echo "${frames[low]}"
}
# The same floor as a player would see it, beside the one from the log: the run's program and
# configuration with an autoexec that only shows the words of the prompt, from its start to the
# first frame that shows them (the frame watch, as for the run). $1-$5 as measure_floor.
measure_screen_floor() {
  local key="$1" kind="$2" data="$3" emulator="$4" mode="$5" start watch_pid emulator_pid frame
  floor_setup "$key" "$kind" "$data" floor-screen.conf $'@cls\n@echo Account name:' || return 0
  rm -rf "$work/floor-frames"
  mkdir "$work/floor-frames"
  local watch_ms=1500
  [[ "$kind" == wine ]] && watch_ms=3000
  : >"$work/floor-watch"
  "$LINUX/bin/zor_play_watch" - 0 0 "$work/floor-frames" "$watch_ms" >"$work/floor-watch" &
  watch_pid=$!
  until [[ -s "$work/floor-watch" ]]; do sleep 0.001; done
  start=$(now_ms)
  if [[ "$kind" == wine ]]; then
    (cd "$data" && wine_run "$emulator" "${floor_args[@]}" >"$work/floor.log" 2>&1) &
  else
    (cd "$data" && exec "$emulator" "${floor_args[@]}" >"$work/floor.log" 2>&1 </dev/null) &
  fi
  emulator_pid=$!
  wait "$watch_pid" || true
  if [[ "$kind" == wine ]]; then
    mapfile -t emulators < <(wine_pids dosbox.exe)
    ((${#emulators[@]})) && kill "${emulators[@]}" 2>/dev/null
  fi
  kill "$emulator_pid" 2>/dev/null
  wait "$emulator_pid" 2>/dev/null || true
  frame=""
  local f
  for f in $(ls "$work/floor-frames" | sort -n); do  # in order: a frame may come and go
    shows_prompt "$work/floor-frames/$f" && { frame="$f"; break; }
  done
  if [[ -n "$frame" ]]; then
    echo $((frame - start)) >>"$work/$key.$mode.screen"
  else
    say "$key: the emulator alone showed no \"Account name:\" within the watch"
    [[ -n "${FRAMES_TO:-}" ]] && cp "$work/floor-frames/$(ls "$work/floor-frames" | sort -n | tail -n1)" "$FRAMES_TO"
  fi
  rm -rf "$work/floor-frames"
}
# The launcher's arguments after the program (under Wine, after dosbox.exe in Wine's own
# command line), from the run's recorded command line, into floor_args. $1: key, $2: kind.
recorded_args() {
  local key="$1" kind="$2" line past=0
  floor_args=()
  while IFS= read -r line; do
    if ((!past)); then
      [[ "$kind" == linux || "${line,,}" == *dosbox.exe ]] && past=1
      continue
    fi
    floor_args+=("$line")
  done <"$work/$key.cmdline"
}
# The run's arguments into floor_args, its configuration swapped for $4 beside it, in the same
# form, and that configuration written: the run's own up to its autoexec, which is $5.
#   floor_setup KEY KIND DATA CONF_NAME AUTOEXEC
floor_setup() {
  local key="$1" kind="$2" data="$3" name="$4" autoexec="$5" conf_arg="" conf_next=0 i
  recorded_args "$key" "$kind"
  for i in "${!floor_args[@]}"; do
    if ((conf_next)); then
      conf_arg="${floor_args[i]}"
      local dir="${conf_arg%[/\\]*}"
      [[ "$dir" != "$conf_arg" ]] && floor_args[i]="$dir${conf_arg:${#dir}:1}$name" || floor_args[i]="$name"
    fi
    conf_next=0
    [[ "${floor_args[i]}" == --conf || "${floor_args[i]}" == -conf ]] && conf_next=1
  done
  [[ -n "$conf_arg" ]] || { say "$key: no configuration in the emulator's command line"; return 1; }
  local conf="$data/${conf_arg##*[/\\]}"
  sed '/^\[autoexec\]/q' "$conf" >"$data/$name"
  echo "$autoexec" >>"$data/$name"
}
# Waits (at most 5 s) until the Hall has logged the close of every connection it logged, so that
# a late "closed" line of the run before cannot start the next watch.
hall_quiet() {
  local i
  for ((i = 0; i < 500; i++)); do
    (($(grep -c '^connect$' "$work/hall.log") <= $(grep -c '^closed$' "$work/hall.log"))) && return 0
    sleep 0.01
  done
  say "the Hall still holds a connection"
}
# The floor that answers what the launcher adds: the emulator of the run just made, started
# directly with the run's own command line and zor.conf (so the same mount, ZORRUN.BAT, game and
# dial), in its working folder and, on Linux, with its environment, timed as PLAY is: from the
# start to the first frame that shows "Account name:", the frames watched from the Hall's
# connect on. Under Wine it starts through wine itself, as a player's click on dosbox.exe would
# start it, in the session the keeper holds. $1-$5 as measure_floor.
measure_direct_floor() {
  local key="$1" kind="$2" data="$3" emulator="$4" mode="$5" seconds=60 start watch_pid emulator_pid frame watch=0
  [[ "$kind" == wine ]] && seconds=180
  recorded_args "$key" "$kind"
  hall_quiet
  rm -rf "$work/direct-frames"
  mkdir "$work/direct-frames"
  : >"$work/direct-watch"
  "$LINUX/bin/zor_play_watch" - 0 0 "$work/direct-frames" 1000 "$work/hall.log" $((seconds * 1000)) \
    >"$work/direct-watch" &
  watch_pid=$!
  until [[ -s "$work/direct-watch" ]]; do sleep 0.001; done
  start=$(now_ms)
  if [[ "$kind" == wine ]]; then
    (cd "$data" && HOME="$work/home" WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      exec wine "$emulator" "${floor_args[@]}" >"$work/direct.log" 2>&1 </dev/null) &
  else
    local environment=()
    mapfile -d '' -t environment <"$work/$key.environ"
    ((${#environment[@]})) || environment=("HOME=$work/home" "DISPLAY=$DISPLAY" "PATH=$PATH")
    (cd "$(cat "$work/$key.cwd")" && exec env -i "${environment[@]}" "$emulator" "${floor_args[@]}" \
      >"$work/direct.log" 2>&1 </dev/null) &
  fi
  emulator_pid=$!
  wait "$watch_pid" || watch=$?
  if [[ "$kind" == wine ]]; then
    mapfile -t emulators < <(wine_pids dosbox.exe)
    ((${#emulators[@]})) && kill "${emulators[@]}" 2>/dev/null
  fi
  kill "$emulator_pid" 2>/dev/null
  wait "$emulator_pid" 2>/dev/null || true
  if ((watch == 0)); then
    frame="$(first_prompt_frame "$work/direct-frames")"
    if [[ -n "$frame" ]]; then
      echo $((frame - start)) >>"$work/$key.$mode.direct"
    else
      say "$key: the emulator started directly showed no \"Account name:\" within 1 s of the connect"
    fi
  else
    say "$key: the emulator started directly did not call the Hall (watch exit code $watch); it said:"
    tail -n 5 "$work/direct.log" >&2 || true
  fi
  rm -rf "$work/direct-frames"
}
# The emulator's own floor in ms, from the run just made: the same program with the same
# zor.conf whose autoexec only exits, started as the launcher starts it. $1: key, $2: kind,
# $3: the data folder, $4: the emulator as recorded from the run, $5: the run's mode.
measure_floor() {
  local key="$1" kind="$2" data="$3" emulator="$4" mode="$5" start end
  floor_setup "$key" "$kind" "$data" floor.conf exit || return 0
  local args=("${floor_args[@]}")
  start=$(now_ms)
  if [[ "$kind" == wine ]]; then
    (cd "$data" && wine_run "$emulator" "${args[@]}" >"$work/floor.log" 2>&1) || true
  else
    (cd "$data" && "$emulator" "${args[@]}" >"$work/floor.log" 2>&1 </dev/null) || true
  fi
  end=$(now_ms)
  # Staging logs each line's time: the shell's "exit" starts its shutdown. The Windows build's
  # times count from its own start (the year 1970), so there the floor is the whole run less
  # the shutdown that follows the shell's exit.
  local times shell_exit="" last="" relative=0
  times="$(python3 - "$work/floor.log" <<'EOF2'
import datetime, re, sys
shell_exit = last = None
year = ""
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \| ", line)
    if not m:
        continue
    t = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S.%f")
    ms = int(t.timestamp() * 1000)
    year = m.group(1)[:4]
    last = ms
    if shell_exit is None and "Shutting down" in line:
        shell_exit = ms
if shell_exit is not None:
    print(shell_exit, last, 1 if year == "1970" else 0)
EOF2
)"
  [[ -n "$times" ]] && read -r shell_exit last relative <<<"$times"
  if [[ -n "$shell_exit" ]] && ((relative)); then
    echo $((end - start - (last - shell_exit))) >>"$work/$key.$mode.floor"
  elif [[ -n "$shell_exit" ]]; then
    echo $((shell_exit - start)) >>"$work/$key.$mode.floor"
  else
    echo $((end - start)) >>"$work/$key.$mode.floor"
  fi
}
# $1: key, $2: kind, $3: seconds to wait, $4: the data folder (a first start has run in it),
# $5: the game copy as the program reads it, then the installed program as the player starts it.
measure_play() {
  local key="$1" kind="$2" seconds="$3" data="$4" copy="$5" r start before emulators limit frame emulator
  shift 5
  # The player adds the game copy.
  launch_to_frame "$kind" "$data" "$seconds" "$@" "$copy" || say "$key: no first frame when adding the game copy"
  close_program
  # The one setting a player changes to reach this server; each run plays full screen (the
  # default) and in a window.
  set_screen() {
    python3 - "$data/settings.json" "127.0.0.1:$port" "$1" <<'EOF2'
import json, sys
with open(sys.argv[1]) as f:
    settings = json.load(f)
settings["server"] = sys.argv[2]
settings["fullscreen"] = sys.argv[3] == "play"
with open(sys.argv[1], "w") as f:
    json.dump(settings, f, indent=2)
EOF2
  }
  : >"$work/$key.play"
  : >"$work/$key.winplay"
  : >"$work/$key.play.floor"
  : >"$work/$key.winplay.floor"
  : >"$work/$key.play.screen"
  : >"$work/$key.winplay.screen"
  : >"$work/$key.play.direct"
  : >"$work/$key.winplay.direct"
  local mode
  for ((r = 1; r <= 2 * RUNS; r++)); do
    mode=$( ((r % 2)) && echo play || echo winplay)
    set_screen "$mode"
    if ! launch_to_frame "$kind" "$data" "$seconds" "$@"; then
      say "$key: no window to play from"
      close_program
      continue
    fi
    sleep 0.5
    hall_quiet
    # PLAY, in the middle of the big button right of the picture. The watch clicks it and, from
    # the Hall's connect on (its log grows), keeps the frames of the next second: the prompt
    # comes with the greeting, some tens of milliseconds after the connect.
    rm -rf "$work/frames"
    mkdir "$work/frames"
    watch=0
    start="$("$LINUX/bin/zor_play_watch" "$TITLE" 297 174 "$work/frames" 1000 "$work/hall.log" $((seconds * 1000)))" ||
      watch=$?
    if ((watch == 3)); then
      say "$key: no call to the Hall within $seconds s; DOSBox said:"
      tail -n 10 "$data/dosbox.log" >&2 2>/dev/null || true
    elif ((watch != 0)); then
      say "$key: the frame watch failed (exit code $watch)"
    fi
    mapfile -t emulators < <(emulator_pids "$kind")
    emulator=""
    if ((${#emulators[@]})); then
      if [[ "$kind" == wine ]]; then
        emulator="$(tr '\0' '\n' <"/proc/${emulators[0]}/cmdline" 2>/dev/null | grep -i 'dosbox\.exe$' | head -n1)" || true
      else
        emulator="$(readlink "/proc/${emulators[0]}/exe" 2>/dev/null)" || true
      fi
      echo "$emulator" >"$work/$key.emulator"
      tr '\0' '\n' <"/proc/${emulators[0]}/cmdline" >"$work/$key.cmdline" 2>/dev/null || true
      if [[ "$kind" == linux ]]; then
        readlink "/proc/${emulators[0]}/cwd" >"$work/$key.cwd" 2>/dev/null || echo "$data" >"$work/$key.cwd"
        cat "/proc/${emulators[0]}/environ" >"$work/$key.environ" 2>/dev/null || true
      fi
      kill "${emulators[@]}" 2>/dev/null || true
    fi
    sleep 1
    close_program
    if ((watch == 0)); then
      frame="$(first_prompt_frame)"
      if [[ -n "$frame" ]]; then
        echo $((frame - start)) >>"$work/$key.$mode"
      else
        say "$key: no frame showed \"Account name:\" within 1 s of the connect"
        [[ -n "${FRAMES_TO:-}" ]] && cp "$work/frames/$(ls "$work/frames" | sort -n | tail -n1)" "$FRAMES_TO"
      fi
      rm -rf "$work/frames"
    fi
    if [[ -n "$emulator" ]]; then
      measure_floor "$key" "$kind" "$data" "$emulator" "$mode"
      # In full screen the words come before the switch, which leaves the screen black until DOS
      # writes again: there is nothing to see in a run that writes once.
      [[ "$mode" == winplay ]] && measure_screen_floor "$key" "$kind" "$data" "$emulator" "$mode"
      measure_direct_floor "$key" "$kind" "$data" "$emulator" "$mode"
    fi
  done
}

say "PLAY: Linux, the payload's DOSBox Staging"
measure_play linux linux 180 "$work/linux.data" "$work/copy" "$work/linux.data/ZOR Ascendra"
say "PLAY: Linux, Debian's dosbox"
launch_to_frame linux "$work/classic.data" 60 "$LINUX/bin/zor-ascendra" || say "classic: no first frame"
close_program
measure_play classic linux 120 "$work/classic.data" "$work/copy" "$work/classic.data/ZOR Ascendra"
if ((with_wine)); then
  say "PLAY: Wine, the payload's DOSBox Staging"
  measure_play wine wine 300 "$work/wine.data" "$(winpath "$work/copy")" "$work/wine.data/ZOR Ascendra.exe"
fi

# --- The table -------------------------------------------------------------------------------
med() { [[ -s "$1" ]] && median <"$1" || echo ""; }
ms() { [[ -n "$1" ]] && printf '%s ms' "$1" || printf 'no figure'; }
at_most() { awk -v v="$1" -v goal="$2" 'BEGIN { if (v == "" || v == "-") print "NO FIGURE"; else print (v + 0 <= goal) ? "met" : "NOT MET" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b <= 0) print "-"; else printf "%.2fx", a / b }'; }
row() { printf '  %-50s %12s   %-36s %s\n' "$@"; }

echo
echo "The launcher with the payload's DOSBox Staging 0.83 (medians of $RUNS runs, unpacking of $UNPACK_RUNS;"
echo "Xvfb 1280x1024, Mesa software OpenGL; each run's figures in brackets)"
echo
row "" "median" "goal" "verdict"
platforms=(linux)
((with_wine)) && platforms+=(wine)
for key in "${platforms[@]}"; do
  name=Linux
  [[ $key == wine ]] && name="Wine"
  ours=$(med "$work/$key.unpack")
  theirs=$(med "$work/$key.unzip")
  row "$name: first-start unpack of the payload" "$(ms "$ours")" "no slower than unzip -q" \
    "$(at_most "$(ratio "$ours" "$theirs" | tr -d x)" 1) ($(ratio "$ours" "$theirs") of unzip)"
  row "      unzip -q of the same payload.zip" "$(ms "$theirs")" "" ""
  echo "        [ours: $(runs_of "$work/$key.unpack")] [unzip -q: $(runs_of "$work/$key.unzip")]"
done
first=$(med "$work/linux.first")
row "Linux: first start to first frame" "$(ms "$first")" "under 1500 ms" "$(at_most "$first" 1499)"
echo "        [$(runs_of "$work/linux.first")]"
row "      warm start of the installed copy" "$(ms "$(med "$work/linux.warm")")" "" ""
echo "        [$(runs_of "$work/linux.warm")]"
if ((with_wine)); then
  row "Wine: first start to first frame" "$(ms "$(med "$work/wine.first")")" "printed" "-"
  echo "        [$(runs_of "$work/wine.first")]"
  row "      warm start of the installed copy" "$(ms "$(med "$work/wine.warm")")" "" ""
  echo "        [$(runs_of "$work/wine.warm")]; Wine itself: first program $wine_boot_ms ms," \
    "then cmd /c exit $(med "$work/wine.bare") ms"
fi
# $1: key, $2: the row's name.
play_rows() {
  local mode name
  for mode in play winplay; do
    name="$2, full screen"
    [[ $mode == winplay ]] && name="      in a window"
    local ours direct exit_floor exit_goal share
    ours=$(med "$work/$1.$mode")
    direct=$(med "$work/$1.$mode.direct")
    share=$(awk -v a="$ours" -v b="$direct" 'BEGIN { if (a != "" && b != "") printf "%+d ms", a - b; else print "-" }')
    row "$name" "$(ms "$ours")" "<= 1.25x the emulator alone ($(ms "$direct"))" \
      "$(at_most "$(ratio "$ours" "$direct" | tr -d x)" 1.25) ($(ratio "$ours" "$direct"), $share)"
    echo "        [PLAY: $(runs_of "$work/$1.$mode")] [the emulator alone: $(runs_of "$work/$1.$mode.direct")]"
    exit_floor=$(med "$work/$1.$mode.floor")
    exit_goal=$(awk -v f="$exit_floor" -v g="$GREETING_MS" 'BEGIN { if (f != "") print f + g }')
    echo "        to the exit-only run's shell exit + $GREETING_MS ms: $(ms "$exit_goal"), $(ratio "$ours" "$exit_goal")" \
      "[$(runs_of "$work/$1.$mode.floor")]"
    local screen
    screen=$(med "$work/$1.$mode.screen")
    [[ $mode == winplay ]] && echo "        to the words alone on screen: $(ms "$screen"), with the greeting's $GREETING_MS ms" \
      "$(ratio "$ours" "$(awk -v f="$screen" -v g="$GREETING_MS" 'BEGIN { if (f != "") print f + g }')") [$(runs_of "$work/$1.$mode.screen")]"
  done
  echo "        $(cat "$work/$1.emulator" 2>/dev/null || true)"
}
play_rows linux "Linux: PLAY to \"Account name:\", Staging"
play_rows classic "Linux: PLAY to \"Account name:\", dosbox"
((with_wine)) && play_rows wine "Wine: PLAY to \"Account name:\", Staging"
exec 7>&-
exit 0
