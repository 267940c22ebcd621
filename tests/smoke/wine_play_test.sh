#!/usr/bin/env bash
# The Windows program plays under Wine as a player plays, with the DOSBox Staging its payload
# carries, against the development Hall server (a Linux program on 127.0.0.1):
#   1. first start with a fresh data folder (a Windows path) and a game copy on the command line:
#      the payload is unpacked and marked complete, the program installs itself, the copy is
#      imported;
#   2. PLAY, windowed: ZOR.COM dials the Hall, keys typed into the DOSBox window make an account;
#      the Hall offers a new Hall program, Y restarts ZOR.COM in the same DOSBox, which dials
#      again and logs in; Q leaves and the launcher says farewell;
#   3. PLAY, full screen: log in, Q, farewell;
#   4. PLAY with a Hall that does not answer: "The call failed", a key, and the launcher says the
#      call to the server failed (no farewell);
#   5. for players whose user names hold letters beyond ASCII or a '%', a data folder where Windows
#      puts theirs: first start, PLAY, the account prompt, log in, Q, farewell;
#   6. the same "Jaś Иван" data folder on a volume that keeps no short names, which Wine always
#      keeps: PLAY_TOOL plays as PLAY does, with the paths chosen as without them, so the
#      payload's DOSBox runs from its own folder below "Jaś Иван": the account prompt, log in, Q,
#      farewell.
# It prints the time from PLAY to the Hall's account prompt.
#   wine_play_test.sh PROGRAM HOST_TOOLS_DIR CLOSE_HELPER SHOTS_DIR PLAY_TOOL
# HOST_TOOLS_DIR: where the Linux Hall server and synthetic copy are built. SHOTS_DIR keeps the
# screenshots. PLAY_TOOL: zor_play_without_short_names. Exit code 77 (skipped) when a tool is
# missing.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_ROOT="$(cd "$HERE/../.." && pwd)"
PROGRAM="$1" HOST_TOOLS="$2" CLOSE_HELPER="$3" SHOTS="$4" PLAY_TOOL="$5"
TITLE="Grimholt Ascendra"
FAREWELL="Game closed. Farewell - may your road be safe."
source "$HERE/x_session.sh"
source "$HERE/private_wine.sh"

skip() {
  echo "wine-play: $*, skipped"
  exit 77
}
x_session_need wine-play Xvfb xwininfo xwd xwdtopnm pnmtopng pamcut pnmscale xdotool tesseract wine
[[ -f "$PROGRAM" ]] || skip "no $PROGRAM"
[[ -x "$CLOSE_HELPER" ]] || skip "no $CLOSE_HELPER"
[[ -f "$PLAY_TOOL" ]] || skip "no $PLAY_TOOL"

work="$(mktemp -d)"
prefix="$work/wineprefix"
pid="" HALL_PID="" tool_pid=""
private_wine_clean_on_exit "$prefix" "$work" pid HALL_PID tool_pid
mkdir -p "$SHOTS"
rm -f "$SHOTS"/*.png

started=$SECONDS
step() { echo "wine-play: [$((SECONDS - started)) s] $*"; }
data="$work/data"

# Stops the test: the reason, a screenshot of the whole screen, and the tails of the logs.
fail() {
  echo "wine-play: FAILED at $((SECONDS - started)) s: $*" >&2
  if [[ -n "${DISPLAY:-}" ]]; then
    screen_shot "$SHOTS/failure.png" && echo "wine-play: screenshot $SHOTS/failure.png" >&2
  fi
  local f
  for f in "$data/dosbox.log" "$work/hall.log" "$work"/launcher-*.log "$work/no-short-names.log"; do
    [[ -s "$f" ]] || continue
    echo "--- tail of $f" >&2
    tail -n 25 "$f" >&2
  done
  exit 1
}

screen_shot() {
  xwd -silent -root 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null
  [[ -s "$1" ]]
}

# ---- the tools this test runs on the Linux side
bash "$REPO_ROOT/scripts/host-tools.sh" "$HOST_TOOLS" zor_hall_server zor_synthetic_copy ||
  fail "cannot build the Hall server and the synthetic copy"
HALL="$HOST_TOOLS/bin/zor-hall-server"
"$HOST_TOOLS/bin/zor_synthetic_copy" folder "$work/Grimholt" >/dev/null || fail "no synthetic copy"

private_wine_make "$prefix"
case $? in
  2) skip "no Wine prefix to copy (scripts/win-deps.sh)" ;;
  1) fail "the Wine prefix cannot be copied" ;;
esac

x_session_start 1024x768x24 || skip "Xvfb does not start"
mkdir -p "$work/home"

# ---- the Hall: one server for every game, which offers a new ZOR.COM once per account.
hall_start "$HALL" "$work/hall.log" --offer-update --accounts "$work/accounts.txt" ||
  fail "the Hall server does not start"
port=$HALL_PORT
# A port where nothing answers: taken from the system, then let go.
dead_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"

# Number of lines of the Hall's log that are exactly $1.
hall_count() { grep -cxF "$1" "$work/hall.log"; }
# Waits up to $2 seconds for the Hall's log to hold line $1 $3 times (default once).
wait_hall() {
  local line="$1" seconds="$2" times="${3:-1}" i
  for ((i = 0; i < seconds * 10; i++)); do
    (($(hall_count "$line") >= times)) && return 0
    sleep 0.1
  done
  fail "the Hall never logged \"$line\" (x$times) within $seconds s"
}

runs=0
# Starts the launcher with the test's data folder (as Windows names it) and arguments $@.
start_launcher() {
  runs=$((runs + 1))
  ZOR_WINE_KEEP_DISPLAY=1 ZOR_WINEPREFIX="$prefix" HOME="$work/home" ZOR_DATA="Z:${data//\//\\}" \
    ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    bash "$REPO_ROOT/scripts/wine-run.sh" "$PROGRAM" "$@" >"$work/launcher-$runs.log" 2>&1 &
  pid=$!
  launcher="$(x_wait_window "$TITLE" 120)" || fail "no window titled \"$TITLE\" within 120 s"
}

close_launcher() {
  "$CLOSE_HELPER" "$TITLE" || fail "could not ask the launcher's window to close"
  x_wait_exit "$pid" 60
  local code=$? crash
  pid=""
  crash="$(private_wine_crash "$work/launcher-$runs.log")" && fail "the launcher crashed while closing: $crash"
  [[ $code == 0 ]] || fail "the launcher ended with exit code $code while closing (124: not within 60 s)"
}

# A window's text as OCR reads it at $2 times its size, taken from the screen: an OpenGL
# window's own contents are not always what xwd reads of it. On one thread: tesseract's others
# mostly spin as they wait, which doubles the processor time it takes from the tests beside it.
window_text() {
  local x y w h
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  [[ -n "$h" ]] || return 0
  xwd -silent -root 2>/dev/null | xwdtopnm 2>/dev/null |
    pamcut -left "$x" -top "$y" -width "$w" -height "$h" 2>/dev/null | pnmscale "$2" 2>/dev/null |
    OMP_THREAD_LIMIT=1 tesseract stdin stdout 2>/dev/null | tr -s ' \n' ' '
}
launcher_text() { window_text "$launcher" 4; }
# Waits up to $2 seconds for the launcher to show text $1.
wait_launcher_text() {
  local give_up=$((SECONDS + $2))
  while ((SECONDS < give_up)); do
    launcher_text | grep -qF "$1" && return 0
    sleep 1
  done
  fail "the launcher never showed \"$1\"; it shows: $(launcher_text)"
}

# The DOSBox window: DOSBox titles it after the running DOS program, so it is found by its
# program (Wine gives each window a class named after it), passing over Wine's input window.
dosbox_window() {
  xwininfo -root -tree 2>/dev/null |
    awk '/\("dosbox\.exe" "dosbox\.exe"\)/ && !/"Default IME"/ { print $1; exit }'
}
wait_dosbox_gone() {
  local i
  for ((i = 0; i < 600; i++)); do
    [[ -z "$(dosbox_window)" ]] && return 0
    sleep 0.1
  done
  fail "DOSBox stays open 60 s after the Hall program ended"
}
# Types into DOSBox: text $1 then Return.
type_line() {
  xdotool type --delay 120 "$1"
  xdotool key Return
}

# PLAY, in the middle of the big button right of the picture; the time it was pressed. A click
# that comes before the window takes input is lost, and PLAY is disabled while a game runs, so
# it is pressed again until DOSBox is there.
press_play() {
  local attempt i
  for attempt in 1 2 3 4 5 6; do
    xdotool mousemove --window "$launcher" 297 174 click 1
    play_time=$(date +%s.%N)
    for ((i = 0; i < 200; i++)); do
      [[ -n "$(dosbox_window)" ]] && return 0
      sleep 0.1
    done
  done
  fail "PLAY did not start DOSBox"
}

# At DOSBox's account prompt: a screenshot ($2), Aldric logs in and leaves with Q, and DOSBox
# closes; $1 names the run in a failure. The counts $names, $logins and $leaves are the Hall
# log's before the run.
log_in_and_leave() {
  local label="$1" shot="$2" give_up=$((SECONDS + 30))
  while ((SECONDS < give_up)); do
    window_text "$(dosbox_window)" 1 >"$work/dosbox.txt"
    grep -qi "account name" "$work/dosbox.txt" && break
    sleep 1
  done
  grep -qi "account name" "$work/dosbox.txt" || fail "$label: DOSBox never showed \"Account name:\": $(cat "$work/dosbox.txt")"
  screen_shot "$shot"
  sleep 1
  type_line Aldric
  wait_hall "name Aldric" 30 $((names + 1))
  sleep 1
  type_line lantern7
  wait_hall "login Aldric" 60 $((logins + 1))
  sleep 2
  xdotool key q
  wait_hall "leave Aldric" 30 $((leaves + 1))
  wait_dosbox_gone
}

# ---- 1. first start
printf '{"server": "127.0.0.1:%s", "fullscreen": false}\n' "$port" >"$work/settings.json"
mkdir -p "$data"
cp "$work/settings.json" "$data/settings.json"
start_launcher "Z:${work//\//\\}\\Grimholt"
for ((i = 0; i < 1200; i++)); do
  ls "$data"/app/*/.complete >/dev/null 2>&1 && [[ -d "$data/game/ZOR" ]] && break
  sleep 0.1
done
complete=("$data"/app/*/.complete)
[[ -f "${complete[0]}" ]] || fail "the payload is not marked complete after 120 s"
unpacked="$(dirname "${complete[0]}")"
dosbox_entries=$(($(find "$unpacked/dosbox" | wc -l)))
files_entries=$(($(find "$unpacked/files" | wc -l)))
((dosbox_entries == 419)) || fail "the payload's dosbox/ has $dosbox_entries entries, not 419"
((files_entries == 4)) || fail "the payload's files/ has $files_entries entries, not 4"
[[ -f "$unpacked/dosbox/dosbox.exe" ]] || fail "no dosbox.exe in the payload"
[[ ! -e "$data/app/$(basename "$unpacked").tmp" ]] || fail "the .tmp folder remains"
cmp -s "$data/ZOR Ascendra.exe" "$PROGRAM" || fail "the program did not install itself in the data folder"
[[ -d "$data/game/ZOR" && -d "$data/original" ]] || fail "the copy was not imported: $(ls "$data")"
step "first start: payload unpacked ($dosbox_entries DOSBox entries, $files_entries DOS program entries), installed, copy imported"
sleep 2
screen_shot "$SHOTS/main-screen.png"

# ---- 2. windowed: a new account, the restart, a login with the password, Q
press_play
wait_hall connect 240
prompt_seconds=$(echo "$(date +%s.%N) - $play_time" | bc)
step "PLAY to the Hall's account prompt (windowed): $prompt_seconds s"
window="$(dosbox_window)"
[[ -n "$window" ]] || fail "no DOSBox window"
xdotool windowfocus --sync "$window" 2>/dev/null || fail "cannot give the DOSBox window the keyboard"
sleep 1
type_line Aldric
wait_hall "name Aldric" 30
sleep 0.5
xdotool key y
sleep 1.5
for _ in 1 2; do
  type_line lantern7
  sleep 1.5
done
wait_hall "created Aldric" 60
step "account made"
sleep 2
screen_shot "$SHOTS/offer.png"
xdotool key y
wait_hall "restart Aldric" 30
wait_hall connect 120 2
step "Y: the Hall program restarted in the same DOSBox and dialled again"
[[ "$(dosbox_window)" == "$window" ]] || fail "the restart went through another DOSBox window"
sleep 1
type_line Aldric
wait_hall "name Aldric" 30 2
sleep 1
type_line lantern7
wait_hall "login Aldric" 60
sleep 2
screen_shot "$SHOTS/hall-windowed.png"
step "logged in with the password; the Hall menu shows"
xdotool key q
wait_hall "leave Aldric" 30
wait_dosbox_gone
wait_launcher_text "Farewell" 60
step "Q: DOSBox closed, the launcher says farewell"
screen_shot "$SHOTS/farewell.png"
close_launcher

# ---- 3. full screen
sed 's/"fullscreen": false/"fullscreen": true/' "$work/settings.json" >"$data/settings.json"
start_launcher
sleep 2
press_play
wait_hall connect 240 3
step "PLAY to the Hall's account prompt (full screen): $(echo "$(date +%s.%N) - $play_time" | bc) s"
sleep 2
window="$(dosbox_window)"
[[ -n "$window" ]] && xdotool windowfocus "$window" 2>/dev/null
type_line Aldric
wait_hall "name Aldric" 30 3
sleep 1
type_line lantern7
wait_hall "login Aldric" 60 2
sleep 2
screen_shot "$SHOTS/hall-full-screen.png"
xdotool key q
wait_hall "leave Aldric" 30 2
wait_dosbox_gone
wait_launcher_text "Farewell" 60
step "full screen: logged in, Q, farewell"
close_launcher

# ---- 4. a Hall that does not answer
printf '{"server": "127.0.0.1:%s", "fullscreen": false}\n' "$dead_port" >"$data/settings.json"
start_launcher
sleep 2
press_play
for ((i = 0; i < 1200; i++)); do
  window="$(dosbox_window)"
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || fail "no DOSBox window within 120 s"
# ZOR.COM says so on its screen and waits for a key (half a minute at most); the test reads
# DOSBox's window until it does.
# DOSBox may make its window again as it starts, so it is looked up each time.
give_up=$((SECONDS + 25))
while ((SECONDS < give_up)); do
  window="$(dosbox_window)"
  [[ -n "$window" ]] && window_text "$window" 1 >"$work/dosbox.txt"
  grep -qi "call failed" "$work/dosbox.txt" && break
  sleep 1
done
grep -qi "call failed" "$work/dosbox.txt" || fail "DOSBox never showed \"The call failed\": $(cat "$work/dosbox.txt")"
screen_shot "$SHOTS/call-failed.png"
step "a Hall that does not answer: \"The call failed\""
xdotool windowfocus "$(dosbox_window)" 2>/dev/null
xdotool key space
wait_dosbox_gone
wait_launcher_text "call to the server failed" 60
screen_shot "$SHOTS/call-failed-status.png"
launcher_text | grep -qF "Farewell" && fail "the launcher says farewell after a failed call: $(launcher_text)"
close_launcher
step "a key: DOSBox closed, the launcher says the call to the server failed"
# ---- 5. players whose user names DOSBox cannot read in a path as it stands
for user in "Jaś Иван" "O'Brien & 100%"; do
  data="$work/Users/$user/AppData/Local/ZOR Ascendra"
  mkdir -p "$data"
  cp "$work/settings.json" "$data/settings.json"
  # What the Hall has logged so far: each step of this game adds one of each.
  connects=$(hall_count connect) names=$(hall_count "name Aldric") logins=$(hall_count "login Aldric")
  leaves=$(hall_count "leave Aldric")
  start_launcher "Z:${work//\//\\}\\Grimholt"
  for ((i = 0; i < 1200; i++)); do
    ls "$data"/app/*/.complete >/dev/null 2>&1 && [[ -d "$data/game/ZOR" ]] && break
    sleep 0.1
  done
  [[ -d "$data/game/ZOR" ]] || fail "\"$user\": the copy was not imported within 120 s"
  sleep 2
  press_play
  wait_hall connect 240 $((connects + 1))
  step "\"$user\": PLAY to the Hall's account prompt: $(echo "$(date +%s.%N) - $play_time" | bc) s"
  window="$(dosbox_window)"
  [[ -n "$window" ]] || fail "\"$user\": no DOSBox window"
  xdotool windowfocus --sync "$window" 2>/dev/null
  log_in_and_leave "\"$user\"" "$SHOTS/user-$(hall_count connect).png"
  wait_launcher_text "Farewell" 60
  close_launcher
  step "\"$user\": first start, PLAY, logged in, Q, farewell"
done

# ---- 6. no short names: the payload's DOSBox in its own folder below "Jaś Иван"
data="$work/Users/Jaś Иван/AppData/Local/ZOR Ascendra"
complete=("$data"/app/*/.complete)
unpacked="$(dirname "${complete[0]}")"
win() { local p="Z:$1"; echo "${p//\//\\}"; }
connects=$(hall_count connect) names=$(hall_count "name Aldric") logins=$(hall_count "login Aldric")
leaves=$(hall_count "leave Aldric")
ZOR_WINE_KEEP_DISPLAY=1 ZOR_WINEPREFIX="$prefix" HOME="$work/home" \
  bash "$REPO_ROOT/scripts/wine-run.sh" "$PLAY_TOOL" "$(win "$data")" "$(win "$unpacked/dosbox/dosbox.exe")" \
  "$(win "$unpacked/files")" >"$work/no-short-names.log" 2>&1 &
tool_pid=$!
for ((i = 0; i < 1200; i++)); do
  [[ -n "$(dosbox_window)" ]] && break
  kill -0 "$tool_pid" 2>/dev/null || break
  sleep 0.1
done
mount="$(tr -d '\r' <"$data/zor.conf" | grep '^mount x ')"
[[ "$mount" == 'mount x "..\..\..\game"' ]] || fail "no short names: zor.conf mounts ${mount:-nothing}, not ..\..\..\game"
# A DOSBox that gives up ends the play tool: that is said at once rather than after the wait.
for ((i = 0; i < 2400; i++)); do
  (($(hall_count connect) > connects)) && break
  kill -0 "$tool_pid" 2>/dev/null || fail "no short names: DOSBox ended before it dialled the Hall"
  sleep 0.1
done
(($(hall_count connect) > connects)) || fail "no short names: the Hall never logged \"connect\" within 240 s"
step "no short names: DOSBox runs in its own folder with $mount and dials the Hall"
xdotool windowfocus --sync "$(dosbox_window)" 2>/dev/null
log_in_and_leave "no short names" "$SHOTS/no-short-names.png"
x_wait_exit "$tool_pid" 60
code=$?
tool_pid=""
tr -d '\r' <"$work/no-short-names.log" | grep -qxF "ended: $FAREWELL" || fail "no short names: the run did not end in farewell"
[[ $code == 0 ]] || fail "no short names: the play tool ended with exit code $code"
step "no short names: the account prompt, logged in, Q, farewell"

echo "wine-play: passed; PLAY to the account prompt took $prompt_seconds s (windowed); screenshots in $SHOTS"
