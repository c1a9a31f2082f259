#!/usr/bin/env bash
# Starts the real program under a virtual X server, waits for its window,
# takes a screenshot, closes it with Escape, and checks that it ended with 0
# and left no temporary file behind.
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8
mkdir -p "$HOME/Documents" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$0" &
    pid=$!
    wid=
    for _ in $(seq 1 150); do
        wid=$(xdotool search --name "^Tilvern Solver$" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        echo "no window titled Tilvern Solver appeared" >&2
        kill "$pid"
        exit 3
    fi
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
