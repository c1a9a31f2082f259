#!/usr/bin/env bash
# Runs the real program on a headless Wayland compositor (weston): it shows
# its board, opaque, takes SIGTERM and ends with 0, having saved the game
# and left no scratch file; then the program's Wayland tests run on the
# same compositor (windows that sit with the main window, the caption's
# requests to the compositor, the About box, the print dialog). Skips (77)
# where weston or Qt's Wayland plugin is missing or weston cannot start.
set -euo pipefail
program=$1
waylandTests=$2
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome

skip() { echo "skipped: $*"; exit 77; }
command -v weston >/dev/null || skip "no weston (Debian package weston)"
command -v weston-screenshooter >/dev/null || skip "no weston-screenshooter"
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || skip "no Qt Wayland plugin (Debian package qt6-wayland)"

# A plain background and no panel, so the screenshot shows the program and little else.
cat > "$work/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
background-image=
background-color=0xff202020
panel-position=none
EOF
socket=tilvern-test-$$
weston --config="$work/weston.ini" --backend=headless-backend.so --use-pixman --debug --socket="$socket" \
    --width=1600 --height=1000 --log="$work/weston.log" >/dev/null 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null || true; wait "$weston" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    kill -0 "$weston" 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
    cat "$work/weston.log" >&2 || true
    skip "weston did not start its headless backend"
fi
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland

fail() { echo "$*" >&2; exit 1; }
"$program" &
pid=$!
# Shown once the screenshot holds the board's colour over a good part of the screen.
teal=0
for _ in $(seq 1 50); do
    sleep 0.2
    rm -f "$work"/wayland-screenshot*.png
    (cd "$work" && weston-screenshooter >/dev/null 2>&1) || true
    shot=$(ls "$work"/wayland-screenshot*.png 2>/dev/null | head -n 1 || true)
    [ -n "$shot" ] || continue
    teal=$(convert "$shot" -alpha off -fill black +opaque "#008080" -fill white -opaque "#008080" -format "%[fx:int(mean*w*h)]" info:)
    [ "$teal" -gt 100000 ] && break
done
kill -0 "$pid" 2>/dev/null || fail "the program ended before it showed its board"
[ -n "${shot:-}" ] || { kill "$pid"; fail "weston-screenshooter took no screenshot"; }
[ "$teal" -gt 100000 ] || { kill "$pid"; fail "the board's colour covers only $teal pixels of the screenshot"; }
# Under Wayland an alpha of 0 in our pixels is transparent: everything drawn must be opaque.
[ "$(convert "$shot" -format "%[opaque]" info:)" = true ] || { kill "$pid"; fail "the screenshot has transparent pixels"; }
colours=$(convert "$shot" -format %k info:)
[ "$colours" -ge 100 ] || { kill "$pid"; fail "the screenshot has only $colours colours"; }

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status on SIGTERM"
ls "$HOME/Documents/Tilvern/"*.sav >/dev/null 2>&1 || fail "no saved game after SIGTERM"
if [ -n "$(ls -A "$TMPDIR")" ]; then
    ls -la "$TMPDIR" >&2
    fail "scratch files were left behind"
fi

"$waylandTests" || fail "the Wayland tests failed"
echo "ok: board shown opaque on weston ($teal board pixels, $colours colours), SIGTERM saved the game, Wayland tests passed"
