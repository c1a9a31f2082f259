#!/usr/bin/env bash
# Starts the real program under a virtual X server without a window manager,
# opens the print dialog and closes it with Escape, then opens it again and
# goes on to the system's print dialog and closes that: after each the main
# caption must show the active colour again, as before the first dialog, and
# the keys must reach the board.
set -euo pipefail
program=$1
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$e2eCommon"
    set -eu
    "$0" &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    waitForMainWindow "$pid"
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    # A caption pixel between the icon and the title.
    caption() { import -window root -crop 1x1+$((X + 80))+$((Y + 12)) txt:- | tail -n 1 | grep -o "#[0-9A-F]*"; }
    waitForDialog() {
        [ -n "$(waitForWindow "$1" 100)" ] || { echo "no window titled $1 appeared" >&2; return 1; }
    }
    waitForCaption() {
        for _ in $(seq 1 30); do
            [ "$(caption)" = "$active" ] && return 0
            sleep 0.1
        done
        echo "after $1 the caption shows $(caption), active it showed $active" >&2
        return 1
    }
    active=$(caption)
    xdotool key ctrl+p
    waitForDialog "^Print Picture$"
    sleep 0.5
    [ "$(caption)" != "$active" ] || { echo "the caption stayed active under the dialog" >&2; exit 1; }
    xdotool key Escape
    waitForCaption "the print dialog"
    xdotool key ctrl+p
    waitForDialog "^Print Picture$"
    sleep 0.5
    xdotool key Return
    waitForDialog "^Print$"
    sleep 0.5
    xdotool key Escape
    waitForCaption "the system print dialog"
    # The keys reach the board again: Escape ends the program.
    xdotool key Escape
    for _ in $(seq 1 50); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    ! kill -0 $pid 2>/dev/null || { echo "Escape did not reach the board" >&2; exit 1; }
    echo "ok: the caption is active again after each dialog ($active)"
' "$program"
