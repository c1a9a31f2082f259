#!/usr/bin/env bash
# Runs the real program under a virtual X server with a window manager:
# a second start of the running puzzle raises the first window and ends
# with 0, leaving one program; SIGTERM then ends the first with 0, having
# saved the time played and left no scratch file behind.
set -euo pipefail
program=$1
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$e2eCommon"
    set -u
    program=$0
    fail() { echo "$*" >&2; kill "$first" 2>/dev/null; exit 3; }
    windows() { xdotool search --name "^Tilvern Solver$" 2>/dev/null || true; }
    openbox >/dev/null 2>&1 &
    sleep 0.5
    "$program" &
    first=$!
    wid=$(waitForWindow "^Tilvern Solver$")
    [ -n "$wid" ] || fail "no window titled Tilvern Solver appeared"
    sleep 1
    xdotool windowminimize "$wid"
    sleep 0.5
    [ -z "$(xdotool search --onlyvisible --name "^Tilvern Solver$" 2>/dev/null || true)" ] ||
        fail "the window did not minimise"

    # The second start ends by itself, with 0.
    timeout 20 "$program" || fail "the second start ended with $?"
    sleep 0.5
    kill -0 "$first" 2>/dev/null || fail "the first program is gone"
    [ "$(windows | wc -l)" -eq 1 ] || fail "not exactly one window: $(windows | wc -l)"
    [ -n "$(xdotool search --onlyvisible --name "^Tilvern Solver$" 2>/dev/null || true)" ] ||
        fail "the first window was not raised"
    [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$wid" ] || fail "the first window is not active"

    # Playing on, then the end of the session.
    sleep 2
    kill -TERM "$first"
    wait "$first" || { echo "the first program ended with $? on SIGTERM" >&2; exit 4; }
' "$program" || status=$?

if [ "$status" -ne 0 ]; then
    echo "failed with $status" >&2
    exit 1
fi
if [ -n "$(ls -A "$TMPDIR")" ]; then
    echo "scratch files were left behind:" >&2
    ls -la "$TMPDIR" >&2
    exit 1
fi
# The saved game holds the time played: at least the two seconds after the
# second start (its folder length L at offset 0, the time at 36 + L).
saved=$(ls "$HOME/Documents/Tilvern/"*.sav)
length=$(od -An -tu4 -N4 "$saved" | tr -d " ")
elapsed=$(od -An -tu4 -j $((36 + length)) -N4 "$saved" | tr -d " ")
if [ "$elapsed" -lt 2000 ]; then
    echo "the saved game holds $elapsed ms of play" >&2
    exit 1
fi
echo "ok: a second start raised the first window and ended; SIGTERM saved $elapsed ms and left no scratch file"
