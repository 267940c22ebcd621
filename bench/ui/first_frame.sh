# Sourced by the window benches (bench/ui/measure_window.sh, bench/e2e/measure_play.sh): the
# time from a program's start to its first frame, the white pixel zor_first_frame watches for
# in-process, so a look costs a fraction of a millisecond. Needs FIRST_FRAME_PROBE (the built
# zor_first_frame) and FIRST_FRAME_DIR (a folder of the run, for two named pipes).

FIRST_FRAME_PID=""

# Starts the probe on pixel X,Y of the window titled TITLE, for up to SECONDS, and returns once
# it watches the display.
#   first_frame_watch TITLE X Y SECONDS
first_frame_watch() {
  local in="$FIRST_FRAME_DIR/first-frame.in" out="$FIRST_FRAME_DIR/first-frame.out" ready=""
  rm -f "$in" "$out"
  mkfifo "$in" "$out"
  "$FIRST_FRAME_PROBE" "$1" "$2" "$3" $(($4 * 1000)) <"$in" >"$out" &
  FIRST_FRAME_PID=$!
  exec {FIRST_FRAME_IN}>"$in" {FIRST_FRAME_OUT}<"$out"
  read -r ready <&"$FIRST_FRAME_OUT" || true
  [[ "$ready" == ready ]]
}

# Hands the probe the program's process id $1 and sets FIRST_FRAME_AT to the wall clock's
# millisecond of the first frame; fails when the program ended first or the time ran out. Not
# in a subshell: the probe is this shell's child.
first_frame_seen() {
  local rc=0
  FIRST_FRAME_AT=""
  echo "$1" >&"$FIRST_FRAME_IN"
  read -r FIRST_FRAME_AT <&"$FIRST_FRAME_OUT" || true
  exec {FIRST_FRAME_IN}>&- {FIRST_FRAME_OUT}<&-
  wait "$FIRST_FRAME_PID" || rc=$?
  FIRST_FRAME_PID=""
  rm -f "$FIRST_FRAME_DIR/first-frame.in" "$FIRST_FRAME_DIR/first-frame.out"
  ((rc == 0)) && [[ -n "$FIRST_FRAME_AT" ]]
}
