#!/usr/bin/env bash
# Runs a Windows program under Wine on a display of its own, in a private copy of the Wine
# prefix, for a test program that needs the window system. The exit code is the program's; 77
# (skipped) when Xvfb, Wine or the prefix is missing.
#   wine_display_run.sh PROGRAM [ARGS...]
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_ROOT="$(cd "$HERE/../.." && pwd)"
source "$HERE/x_session.sh"
source "$HERE/private_wine.sh"

x_session_need wine-display Xvfb wine
work="$(mktemp -d)"
prefix="$work/wineprefix"
private_wine_clean_on_exit "$prefix" "$work"
private_wine_make_for_test "$prefix" wine-display
x_session_start || { echo "wine-display: Xvfb does not start, skipped"; exit 77; }
ZOR_WINE_KEEP_DISPLAY=1 ZOR_WINEPREFIX="$prefix" bash "$REPO_ROOT/scripts/wine-run.sh" "$@"
