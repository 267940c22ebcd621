#!/usr/bin/env bash
# The Windows program's place on the desktop, under Wine in a window of Xvfb: its shortcuts,
# the hand-over to an installed newer copy, "Open game folder" and the removal, each driven
# through the real program. It runs in a private copy of the Wine prefix whose PowerShell is
# our stand-in (Wine's own runs nothing) and whose Desktop is a folder of its own.
#   desktop_test.sh PROGRAM POWERSHELL_STANDIN SHORTCUT_READER ARGDUMP COPY_TOOL CLOSE_HELPER SHOTS
# SHOTS: a folder for the screenshots; a failing step names the one it took.
# Exit code 77 (skipped) when Xvfb, the X tools or Wine are not installed.
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PROGRAM="$1" STANDIN="$2" READER="$3" ARGDUMP="$4" COPY_TOOL="$5" CLOSE_HELPER="$6" SHOTS="$7"
TITLE="Grimholt Ascendra"
SHORTCUT="Grimholt Ascendra.lnk"
source "$HERE/../smoke/x_session.sh"
source "$HERE/../smoke/private_wine.sh"

x_session_need desktop Xvfb xwininfo xwd xwdtopnm pnmtopng xdotool wine wineserver
[[ -x "$CLOSE_HELPER" ]] || { echo "desktop: no $CLOSE_HELPER, skipped"; exit 77; }

work="$(mktemp -d)"
pid=""
prefix="$work/prefix"
# Our Wine processes all belong to the private prefix: its server ends them at the exit.
private_wine_clean_on_exit "$prefix" "$work" pid
mkdir -p "$SHOTS" "$work/home"
rm -f "$SHOTS"/*.png

failures=0
# Records a failure with a screenshot of the whole screen and goes on with the next check.
fail() {
  local shot="$SHOTS/failed-$((++failures)).png"
  xwd -root -silent 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$shot" 2>/dev/null
  echo "desktop: FAILED: $* (screen: $shot)" >&2
}
# One line per step: what it checked, and whether it failed.
step_done() {
  if ((failures > failures_before)); then echo "desktop: $1: FAILED"; else echo "desktop: $1: passed"; fi
  failures_before=$failures
}
failures_before=0
user_runs=0
crashes_told=0
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$SHOTS/$1.png"; }

# ---- the private prefix ---------------------------------------------------------------------
started=$(date +%s.%N)
private_wine_make_for_test "$prefix" desktop
# Wine links the user's Desktop and the like to the home folder; here they are folders of the
# prefix, so that no shortcut lands outside the test.
for link in "$prefix"/drive_c/users/*/*; do
  [[ -L "$link" ]] && rm "$link" && mkdir "$link"
done
# The stand-in takes the place of Wine's PowerShell, where the launcher looks for it.
powershell="$prefix/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"
[[ -f "$powershell" ]] || { echo "desktop: the prefix has no $powershell" >&2; exit 1; }
rm "$powershell" && cp "$STANDIN" "$powershell"
user_dir="$(ls -d "$prefix"/drive_c/users/*/AppData | grep -v /Public/ | head -n1)"
user_dir="${user_dir%/AppData}"
desktop_dir="$user_dir/Desktop"
menu_dir="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
echo "desktop: private Wine prefix copied in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"

x_session_start || { echo "desktop: Xvfb does not start, skipped"; exit 77; }
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 HOME="$work/home"
WINEPREFIX="$prefix" wineserver -p >/dev/null 2>&1

# Wine sees the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# The stand-in runs with no console: why a statement failed goes to this file.
export ZOR_STANDIN_LOG="$(windows_path "$work/powershell.log")"

# Starts the program ($2) with the data folder $1 and further arguments; returns once start-up
# has written the settings and the first frame is drawn.
launch() {
  local data="$1" program="$2"
  shift 2
  touch "$work/before-start"
  # The stand-in's log then tells which start ran it, and how that went.
  echo "-- start of ${program#"$work"/} for ${data#"$work"/}" >>"$work/powershell.log"
  ZOR_DATA="$(windows_path "$data")" ZOR_UPDATE_BASE="http://127.0.0.1:9/" \
    wine "$program" "$@" >>"$work/out.log" 2>&1 &
  pid=$!
  if ! x_wait_window "$TITLE" 120 >/dev/null; then
    fail "no window titled \"$TITLE\" within 120 s; $(prefix_processes)"
    stop_program
    return 1
  fi
  local i
  for ((i = 0; i < 600; i++)); do
    [[ -n "$(find "$data/settings.json" -newer "$work/before-start" 2>/dev/null)" ]] && break
    sleep 0.1
  done
  if ((i == 600)); then
    fail "start-up did not write $data/settings.json within 60 s"
    stop_program
    return 1
  fi
  sleep 1
  xdotool windowfocus --sync "$(x_window_id "$TITLE")" 2>/dev/null
  return 0
}
# What runs in the prefix, for a failure that waited for a program: each process with the states
# of its threads (R running, S waiting, D in the kernel, Z ended).
prefix_processes() {
  local p states
  printf 'the program %s; the prefix runs:' "$(kill -0 "$pid" 2>/dev/null && echo "still runs" || echo "has ended")"
  for p in $(private_wine_pids "$prefix" .); do
    states="$(cat /proc/"$p"/task/*/stat 2>/dev/null | awk '{ printf "%s", $3 }')"
    printf ' %s[%s]' "$(tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null | tr -s ' ' | cut -c1-60)" "$states"
  done
}
# A program that failed a step goes, so that the next step starts with no window of it.
stop_program() {
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
}
# Waits up to 30 s for the program to end with exit code 0.
expect_exit() {
  x_wait_exit "$pid" 30
  local code=$?
  [[ $code == 124 ]] && stop_program
  pid=""
  [[ $code == 0 ]] || fail "exit code $code $1 (124: it did not end within 30 s)"
  # The output of every run is in one file: a crash is told once.
  local crashes
  crashes="$(grep -c -F 'wine: Unhandled' "$work/out.log")"
  if ((crashes > crashes_told)); then
    crashes_told=$crashes
    fail "a program crashed $1 (Wine's report is in the output below)"
  fi
}
# Closes the window; the program must end with exit code 0.
close() {
  "$CLOSE_HELPER" "$TITLE" >/dev/null || fail "could not ask the window to close"
  expect_exit "after closing the window"
}
# Keys to the window, each given time for a frame.
keys() { xdotool key --delay 200 "$@"; sleep 1; }

# Fails when the window shows red below the Hall picture (the error colour, EGA's light red, is
# the only red there): a start-up or action that failed. The text is smoothed, so few of its
# pixels have the colour itself; any clearly red pixel counts.
no_error_status() {
  local red
  xwd -silent -name "$TITLE" 2>/dev/null | xwdtopnm 2>/dev/null | tee >(pnmtopng >"$SHOTS/$1.png" 2>/dev/null) |
    pamcut -top 220 2>/dev/null >"$work/below-picture.ppm"
  [[ -s "$work/below-picture.ppm" ]] || { fail "no screenshot of the window for $1"; return; }
  red="$(ppmhist -noheader "$work/below-picture.ppm" 2>/dev/null |
    awk '$1 >= 100 && 2 * $2 < $1 && 2 * $3 < $1 { n += $5 } END { print n + 0 }')"
  ((red == 0)) || fail "$1: the window shows an error ($red red pixels; $SHOTS/$1.png)"
}

# The shortcut $1 leads to the program $2 with the working folder $3, both as Windows paths.
check_shortcut() {
  local read
  if ! read="$(wine "$READER" "$(windows_path "$1")" 2>&1)"; then
    fail "$1 cannot be read: $read; its folder holds: $(ls -A "$(dirname "$1")" | tr "\n" "|"); the PowerShell stand-in's log: $(tr "\n" "|" <"$work/powershell.log")"
    return
  fi
  local expected
  expected="$(printf '%s\n%s' "$(windows_path "$2")" "$(windows_path "$3")")"
  [[ "$read" == "$expected" ]] || fail "$1 reads \"$read\", not \"$expected\""
}

# ---- first start: the program copies itself into the data folder and makes both shortcuts -----
# The data folder's name needs quoting in the shortcut script, in the removal command and on the
# way through the environment.
data="$work/Dätä O'Brien"
downloads="$work/Downloads"
mkdir -p "$downloads"
cp "$PROGRAM" "$downloads/zor-ascendra.exe"
wine "$COPY_TOOL" folder "$(windows_path "$work/copy")" >>"$work/out.log" 2>&1 ||
  { echo "desktop: the game copy cannot be made" >&2; cat "$work/out.log" >&2; exit 1; }
installed="$data/ZOR Ascendra.exe"

if launch "$data" "$downloads/zor-ascendra.exe" "$(windows_path "$work/copy")"; then
  shot first-start
  cmp -s "$installed" "$PROGRAM" || fail "no installed copy at $installed"
  for shortcut in "$desktop_dir/$SHORTCUT" "$menu_dir/$SHORTCUT"; do
    check_shortcut "$shortcut" "$installed" "$data"
  done
  close
fi
step_done "first start: the installed copy and both shortcuts"

# ---- the installed copy brings back a shortcut the player deleted; "Open game folder" ----------
rm -f "$desktop_dir/$SHORTCUT"
# Marked, so that it shows whether it is written again.
printf 'edited' >"$menu_dir/$SHORTCUT"
if launch "$data" "$installed"; then
  check_shortcut "$desktop_dir/$SHORTCUT" "$installed" "$data"
  check_shortcut "$menu_dir/$SHORTCUT" "$installed" "$data"

  # The focus starts at PLAY. Tab passes Picture, Full screen, Account, Repair and reaches the
  # Advanced header, Enter opens it; three more reach "Open game folder" (past the server field
  # and its Default button).
  keys Tab Tab Tab Tab Tab Return
  shot advanced-open
  keys Tab Tab Tab
  shot open-game-folder-focused
  keys Return
  game_folder="$(windows_path "$data/game/ZOR")"
  # Wine shows a program's command line, Windows-style, in the process list.
  # As long as a window of the program may take to show: a Wine process on a busy machine can
  # take half a minute to start.
  explorer_pid="" seen=""
  for ((i = 0; i < 1200; i++)); do
    while read -r process_id args; do
      [[ "$args" == *"explorer.exe $game_folder" ]] && explorer_pid="$process_id" && seen="$args"
    done < <(ps -eo pid=,args=)
    [[ -n "$explorer_pid" ]] && break
    sleep 0.1
  done
  shot explorer
  if [[ -z "$explorer_pid" ]]; then
    fail "no explorer with \"$game_folder\" within 120 s; explorers: $(ps -eo args= | grep -F explorer.exe | grep -v -F grep | tr "\n" " ")"
  else
    # Its window would lie over the launcher's in the next steps.
    kill "$explorer_pid"
  fi
  close
fi
step_done "start from the installed copy: the shortcuts written again; \"Open game folder\" started ${seen:-nothing}"

# ---- removal: "Remove from this PC..." and "Yes, remove" ------------------------------------
if launch "$data" "$downloads/zor-ascendra.exe"; then
  # Advanced opens as before; six more Tabs pass the server field, Default, "Open game folder",
  # "Show DOSBox log" and "Add a different copy..." and reach "Remove from this PC...".
  keys Tab Tab Tab Tab Tab Return
  keys Tab Tab Tab Tab Tab Tab
  shot remove-focused
  keys Return
  shot remove-question
  # The question takes the button's place and the focus goes back to PLAY; "Yes, remove" is
  # third from the end, after Help and Cancel.
  keys shift+Tab shift+Tab shift+Tab
  shot yes-remove-focused
  keys Return
  expect_exit "after \"Yes, remove\""
  for shortcut in "$desktop_dir/$SHORTCUT" "$menu_dir/$SHORTCUT"; do
    [[ ! -e "$shortcut" ]] || fail "$shortcut is still there after the removal"
  done
  for ((i = 0; i < 300; i++)); do
    [[ -e "$data" ]] || break
    sleep 0.1
  done
  [[ ! -e "$data" ]] || fail "$data is still there 30 s after the removal: $(ls -A "$data" | head -n5 | tr "\n" " ")"
  [[ -f "$work/copy/GAME.EXE" ]] || fail "the removal took the player's own game copy"
fi
step_done "removal: the shortcuts and the data folder gone, the window closed"

# ---- players whose user names DOSBox and cmd must be given with care ----------------------------
# The data folder where Windows puts it for them, below their user folder: the first start without
# and then with a copy, each with no error; the shortcuts; the removal.
for user in "Jaś Иван" "O'Brien & 100%"; do
  user_data="$work/Users/$user/AppData/Local/ZOR Ascendra"
  user_installed="$user_data/ZOR Ascendra.exe"
  rm -f "$desktop_dir/$SHORTCUT" "$menu_dir/$SHORTCUT"
  if launch "$user_data" "$downloads/zor-ascendra.exe"; then
    no_error_status "user-$((++user_runs))-first-start"
    cmp -s "$user_installed" "$PROGRAM" || fail "no installed copy at $user_installed"
    for shortcut in "$desktop_dir/$SHORTCUT" "$menu_dir/$SHORTCUT"; do
      check_shortcut "$shortcut" "$user_installed" "$user_data"
    done
    close
  fi
  # From the downloaded program, as above: Wine has no `timeout` for the removal to wait with, so
  # the installed copy, still running when the folder goes, would stay behind.
  if launch "$user_data" "$downloads/zor-ascendra.exe" "$(windows_path "$work/copy")"; then
    [[ -d "$user_data/game/ZOR" ]] || fail "the copy was not imported into $user_data"
    no_error_status "user-$user_runs-imported"
    # "Remove from this PC..." and "Yes, remove", as above.
    keys Tab Tab Tab Tab Tab Return
    keys Tab Tab Tab Tab Tab Tab
    keys Return
    keys shift+Tab shift+Tab shift+Tab
    keys Return
    expect_exit "after \"Yes, remove\" in $user_data"
    for ((i = 0; i < 300; i++)); do
      [[ -e "$user_data" ]] || break
      sleep 0.1
    done
    [[ ! -e "$user_data" ]] ||
      fail "$user_data is still there 30 s after the removal: $(cd "$user_data" && find . | head -n 8 | tr "\n" " ")"
    for shortcut in "$desktop_dir/$SHORTCUT" "$menu_dir/$SHORTCUT"; do
      [[ ! -e "$shortcut" ]] || fail "$shortcut is still there after the removal from $user_data"
    done
  fi
  step_done "user folder \"$user\": start-up, shortcuts, import and removal"
done

# ---- a shortcut folder that Windows names but that is not there ------------------------------
# A Desktop moved into OneDrive and not yet synced, or a Start menu without its Programs folder:
# the first start makes the other shortcut with no error shown and makes no folder, and a start
# from the installed copy finds nothing to make again. Wine names a known folder only when
# something is at its path, so a file there stands for a Desktop that is named but is no folder.
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'
for absent in "Desktop missing" "Desktop a file" "Start menu missing"; do
  onedrive="$work/OneDrive, $absent"
  case "$absent" in
    Desktop*)
      mkdir -p "$onedrive"
      [[ $absent == *file ]] && printf 'no folder' >"$onedrive/Desktop"
      wine reg add "$shell_folders" /v Desktop /t REG_EXPAND_SZ /d "$(windows_path "$onedrive/Desktop")" /f \
        >>"$work/out.log" 2>&1 || fail "the Desktop cannot be moved to $onedrive/Desktop"
      made="$menu_dir/$SHORTCUT" left_out="$onedrive/Desktop" ;;
    *)
      mv "$menu_dir" "$menu_dir.away"
      made="$desktop_dir/$SHORTCUT" left_out="$menu_dir" ;;
  esac
  slug="${absent// /-}"
  absent_data="$work/$absent"
  absent_installed="$absent_data/ZOR Ascendra.exe"
  rm -f "$made"
  if launch "$absent_data" "$downloads/zor-ascendra.exe"; then
    no_error_status "${slug,,}-first-start"
    # Wine finds a shortcut's target through the shell's namespace, whose root is the Desktop: with
    # none there, it saves the shortcut without one. Windows has no such limit.
    if [[ $absent == "Desktop missing" ]]; then
      [[ -s "$made" ]] || fail "no shortcut $made"
    else
      check_shortcut "$made" "$absent_installed" "$absent_data"
    fi
    close
  fi
  if [[ $absent == *file ]]; then
    [[ "$(cat "$left_out")" == 'no folder' ]] || fail "the file in the Desktop's place was changed"
  else
    [[ ! -e "$left_out" ]] || fail "the launcher made the folder $left_out"
  fi
  # Marked, so that it shows whether the installed copy makes the shortcuts again.
  printf 'edited' >"$made"
  if launch "$absent_data" "$absent_installed"; then
    no_error_status "${slug,,}-installed-start"
    [[ "$(cat "$made")" == edited ]] || fail "with the $absent the installed copy made the shortcuts again"
    close
  fi
  case "$absent" in
    Desktop*) wine reg add "$shell_folders" /v Desktop /t REG_EXPAND_SZ /d '%USERPROFILE%\Desktop' /f >>"$work/out.log" 2>&1 ;;
    *) rm -rf "$menu_dir" && mv "$menu_dir.away" "$menu_dir" ;;
  esac
  step_done "$absent: the other shortcut alone, no error, nothing made again"
done

# ---- hand-over: a newer installed copy takes over, with every argument -------------------------
handover="$work/hand-over data"
mkdir -p "$handover"
cp "$ARGDUMP" "$handover/ZOR Ascendra.exe"
printf '{"launcher_version": "9.9.9"}\n' >"$handover/settings.json"
args_file="$work/handed-over args"
ZOR_DATA="$(windows_path "$handover")" ZOR_ARGDUMP_OUT="$(windows_path "$args_file")" \
  wine "$downloads/zor-ascendra.exe" "first one" "" "Dätä O'Brien" >>"$work/out.log" 2>&1 &
pid=$!
expect_exit "from the hand-over"
# The installed copy runs on by itself; it writes its arguments once it has started.
expected=$'first one\n\nDätä O\'Brien'
for ((i = 0; i < 300; i++)); do
  [[ "$(cat "$args_file" 2>/dev/null)" == "$expected" ]] && break
  sleep 0.1
done
[[ "$(cat "$args_file" 2>/dev/null)" == "$expected" ]] ||
  fail "within 30 s the installed copy got \"$(cat "$args_file" 2>/dev/null)\", not \"$expected\""

# An installed copy recorded as older is replaced instead, and not started.
rm -f "$args_file"
printf '{"launcher_version": "0.2.1"}\n' >"$handover/settings.json"
if launch "$handover" "$downloads/zor-ascendra.exe"; then
  cmp -s "$handover/ZOR Ascendra.exe" "$PROGRAM" || fail "the older installed copy was not replaced"
  grep -q '"launcher_version": "0.2.2"' "$handover/settings.json" ||
    fail "settings.json records $(grep launcher_version "$handover/settings.json")"
  close
fi
[[ ! -e "$args_file" ]] || fail "the older installed copy was started: $(cat "$args_file")"
step_done "hand-over to a newer installed copy with every argument; an older one replaced instead"

if ((failures > 0)); then
  echo "desktop: the programs' output:" >&2
  cat "$work/out.log" >&2
  exit 1
fi
