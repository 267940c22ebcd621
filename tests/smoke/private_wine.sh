# Shared by the scripts that run the Windows program under Wine on a display and by the
# development Hall's users: a private copy of the Wine prefix, so that a session on a display
# neither waits for the unit tests' headless session nor ends it, and whose programs the
# clean-up can end without touching anyone else's; and the development Hall server. Source it.

# Copies the shared prefix to $1. Returns 2 when there is none, 1 when it cannot be copied
# (with the copy's reason on standard error).
private_wine_make() {
  local shared="${ZOR_CACHE:-/var/cache/zor-ascendra}/wineprefix" attempt codes
  [[ -f "$shared/system.reg" ]] || return 2
  # A Wine session of the shared prefix may be writing it: a file can change or vanish while
  # it is copied, so a failed copy is made again. The unit tests running beside this one make
  # and remove their folders in the prefix's temporary folders all the time, and a private
  # prefix needs none of them: those are left out, the folders themselves kept.
  for attempt in 1 2 3; do
    rm -rf "$1"
    mkdir -p "$1"
    (cd "$shared" && tar -c --exclude='./drive_c/users/*/Temp/*' \
      --exclude='./drive_c/users/*/AppData/Local/Temp/*' --exclude='./drive_c/windows/temp/*' .) 2>"$1.cp-errors" |
      (cd "$1" && tar -x) 2>>"$1.cp-errors"
    codes=("${PIPESTATUS[@]}")
    if ((codes[0] == 0 && codes[1] == 0)); then
      rm -f "$1.cp-errors"
      # The shared session's mode and lock belong to it.
      rm -f "$1"/.zor-wine-*
      return 0
    fi
    sleep 1
  done
  cat "$1.cp-errors" >&2
  return 1
}

# private_wine_make for a test named $2: ends it as skipped (77) when there is no shared prefix,
# as failed when it cannot be copied.
private_wine_make_for_test() {
  private_wine_make "$1"
  case $? in
    2) echo "$2: no Wine prefix to copy (scripts/win-deps.sh), skipped"; exit 77 ;;
    1) echo "$2: the Wine prefix cannot be copied" >&2; exit 1 ;;
  esac
}

# x_session_clean_on_exit (x_session.sh) that also ends the private prefix $1's programs first.
#   private_wine_clean_on_exit PREFIX FOLDER [PID_VARIABLE...]
private_wine_clean_on_exit() {
  PRIVATE_WINE_PREFIX="$1"
  shift
  x_session_clean_on_exit "$@"
  trap 'private_wine_stop "$PRIVATE_WINE_PREFIX"; x_session_clean' EXIT
}

# Ends every program of the private prefix $1 and its server.
private_wine_stop() {
  [[ -f "$1/system.reg" ]] && WINEPREFIX="$1" wineserver -k >/dev/null 2>&1
  return 0
}

# Wine's report of a crash in the program's output $1 (the prefix shows no crash dialog, so a
# crashed program ends at once): prints its first line; status 1 when there is none.
private_wine_crash() {
  grep -m 1 -F 'wine: Unhandled' "$1" 2>/dev/null
}

# The ids of the private prefix $1's processes whose command line holds $2 (any letter case).
private_wine_pids() {
  local p
  for p in /proc/[0-9]*; do
    grep -qsz "^WINEPREFIX=$1\$" "$p/environ" 2>/dev/null || continue
    tr '\0' ' ' <"$p/cmdline" 2>/dev/null | grep -qiF "$2" && echo "${p#/proc/}"
  done
  return 0
}

# Starts the development Hall server $1 on a free port with its log in $2 and further
# arguments $3...; sets HALL_PID and HALL_PORT. Returns 1 when it does not listen within 10 s.
hall_start() {
  local program="$1" log="$2" i
  shift 2
  "$program" --port 0 "$@" >"$log" 2>&1 &
  HALL_PID=$!
  HALL_PORT=""
  for ((i = 0; i < 100; i++)); do
    HALL_PORT="$(sed -n 's/^The development Hall listens on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$log")"
    [[ -n "$HALL_PORT" ]] && return 0
    sleep 0.1
  done
  return 1
}
