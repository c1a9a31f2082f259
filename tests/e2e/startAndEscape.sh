#!/usr/bin/env bash
# Starts the real program under a virtual X server, waits for its window,
# takes a screenshot, closes it with Escape, and checks that it ended with 0
# and left no temporary file behind.
set -euo pipefail
program=$1
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$e2eCommon"
    "$0" &
    pid=$!
    waitForMainWindow "$pid"
    sleep 1
    import -window root "$1/shot.png"
    xdotool key Escape
    wait "$pid"
' "$program" "$work" || status=$?

if [ "$status" -ne 0 ]; then
    echo "the program ended with $status" >&2
    exit 1
fi
if [ -n "$(ls -A "$TMPDIR")" ]; then
    echo "temporary files were left behind:" >&2
    ls -la "$TMPDIR" >&2
    exit 1
fi
# The screenshot shows more than one colour: the window was drawn.
colours=$(convert "$work/shot.png" -format %k info:)
if [ "$colours" -lt 100 ]; then
    echo "the screenshot has only $colours colours" >&2
    exit 1
fi
echo "ok: window shown, closed with Escape, no temporary file left ($colours colours)"
