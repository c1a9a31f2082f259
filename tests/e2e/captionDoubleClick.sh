#!/usr/bin/env bash
# Starts the real program under a virtual X server with a window manager,
# double-clicks its caption and checks that the window fills the screen, then
# double-clicks it again and checks that it is back at its size and place.
set -euo pipefail
program=$1
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$e2eCommon"
    openbox >/dev/null 2>&1 &
    sleep 1
    "$0" &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    waitForMainWindow "$pid"
    sleep 1
    geometry() { xdotool getwindowgeometry --shell "$wid" | grep -E "^(X|Y|WIDTH|HEIGHT)=" | tr "\n" " "; }
    # Twice on the caption, a little right of the icon, within the double-click time.
    doubleClick() {
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        xdotool mousemove $((X + 100)) $((Y + 14)) click --repeat 2 --delay 80 1
    }
    waitFor() {
        for _ in $(seq 1 30); do
            [ "$(geometry)" = "$1" ] && return 0
            sleep 0.1
        done
        echo "expected $1, the window is at $(geometry)" >&2
        return 1
    }
    before=$(geometry)
    doubleClick
    waitFor "X=0 Y=0 WIDTH=1280 HEIGHT=1024 "
    doubleClick
    waitFor "$before"
    echo "ok: a double click on the caption maximised the window and another restored it ($before)"
' "$program"
