#!/usr/bin/env bash
# Drags pieces fast with the mouse in the real program under a virtual X
# server, some of them held near the board window's edge so that the view
# scrolls under them, closes the program (which saves the game) and compares
# the board window as the screen showed it with the tool's render of the
# saved game at the window's size and scroll position, pixel for pixel.
# The board window is found in the screenshot by the render of the new game;
# the toolbar floating over it is left out of the comparison.
# TILVERN_TEST_SEED repeats a run.
set -euo pipefail
program=$1
tool=$2
seed=${TILVERN_TEST_SEED:-$(( (RANDOM << 15) | RANDOM ))}
echo "seed $seed (run again with TILVERN_TEST_SEED=$seed)"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome

status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$e2eCommon"
    set -euo pipefail
    program=$1 tool=$2 work=$3
    RANDOM=$4
    "$program" &
    pid=$!
    waitForMainWindow "$pid" 300
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    import -window root "$work/start.png"

    # The new game at scroll (0, 0): a patch of it away from the toolbar
    # shows where the board window'"'"'s client area starts.
    "$tool" render "$work/new.png" --view "$WIDTH,$HEIGHT" --scroll 0,0
    convert "$work/new.png" -crop 40x40+240+120 +repage "$work/patch.png"
    convert "$work/start.png" -crop 120x120+$((X + 200))+$((Y + 80)) +repage "$work/search.png"
    at=$(compare -metric AE -subimage-search "$work/search.png" "$work/patch.png" null: 2>&1 | grep -o "@ [0-9]*,[0-9]*" || true)
    if [ -z "$at" ]; then
        echo "the new game is not on the screen" >&2
        kill "$pid"
        exit 4
    fi
    at=${at#@ }
    left=$((X + 200 + ${at%,*} - 240))
    top=$((Y + 80 + ${at#*,} - 120))

    # The client area ends where the scroll bars begin: the first column
    # (row) in which most pixels differ from the render.
    w=$((X + WIDTH - left)) h=$((Y + HEIGHT - top))
    convert "$work/start.png" -crop ${w}x${h}+${left}+${top} +repage "$work/new.png" -crop ${w}x${h}+0+0 +repage \
        -compose difference -composite -colorspace gray -threshold 0 "$work/startDiff.png"
    first() { awk -F"[,:() ]+" "NR > 1 && \$3 > 32768 { print \$$1; exit }"; }
    W=$(convert "$work/startDiff.png" -scale "${w}x1!" -depth 16 txt:- | first 1)
    H=$(convert "$work/startDiff.png" -scale "1x${h}!" -depth 16 txt:- | first 2)
    # What still differs inside is the toolbar.
    toolbar=$(convert "$work/startDiff.png" -crop ${W}x${H}+0+0 +repage -trim -format "%w %h %X %Y" info: | tr -d +)
    read -r tw th tx ty <<< "$toolbar"
    echo "board window client $W x $H at $left, $top; toolbar $tw x $th at $tx, $ty"
    echo "$left $top $W $H $tx $ty $((tx + tw)) $((ty + th))" > "$work/layout"

    # Presses away from the toolbar, anywhere in the client area.
    press() {
        while :; do
            px=$((RANDOM % (W - 40) + 20)) py=$((RANDOM % (H - 40) + 20))
            if [ $px -ge $((tx + tw + 4)) ] || [ $py -ge $((ty + th + 4)) ]; then break; fi
        done
    }
    for k in $(seq 1 60); do
        press
        path=()
        for _ in $(seq 1 $((RANDOM % 4 + 1))); do
            path+=(mousemove $((left + RANDOM % W)) $((top + RANDOM % H)))
        done
        if [ $((k % 3)) -eq 0 ]; then
            # Near an edge, where the view follows the held piece.
            inside=$((RANDOM % 16))
            case $((RANDOM % 4)) in
            0) ex=$inside ey=$((RANDOM % H)) ;;
            1) ex=$((W - 1 - inside)) ey=$((RANDOM % H)) ;;
            2) ex=$((RANDOM % W)) ey=$inside ;;
            *) ex=$((RANDOM % W)) ey=$((H - 1 - inside)) ;;
            esac
            xdotool mousemove $((left + px)) $((top + py)) mousedown 1 "${path[@]}" mousemove $((left + ex)) $((top + ey))
            sleep 0.$((RANDOM % 4 + 3))
            xdotool mouseup 1
        else
            xdotool mousemove $((left + px)) $((top + py)) mousedown 1 "${path[@]}" mouseup 1
        fi
    done
    # A last click drops any rubber-band selection, which no saved game keeps.
    press
    xdotool mousemove $((left + px)) $((top + py)) click 1
    # The screen is taken once it stops changing: a slow build may still
    # be working through the queued input.
    import -window root "$work/end.png"
    for _ in $(seq 1 20); do
        sleep 0.5
        import -window root "$work/again.png"
        [ "$(compare -metric AE "$work/end.png" "$work/again.png" null: 2>&1)" = 0 ] && break
        mv "$work/again.png" "$work/end.png"
    done
    xdotool key Escape
    wait "$pid"
' inner "$program" "$tool" "$work" "$seed" || status=$?

if [ "$status" -ne 0 ]; then
    echo "the program ended with $status" >&2
    exit 1
fi
read -r left top W H tx ty tr tb < "$work/layout"
save=$(ls "$HOME/Documents/Tilvern/"*.sav)
read -r _ sx sy < <("$tool" save-info "$save" | grep "^scroll ")
echo "saved scroll $sx, $sy"
"$tool" render "$work/saved.png" --save "$save" --view "$W,$H" --scroll "$sx,$sy"
convert "$work/end.png" -crop ${W}x${H}+${left}+${top} +repage "$work/saved.png" \
    -compose difference -composite -colorspace gray -threshold 0 \
    -fill black -draw "rectangle $tx,$ty $((tr - 1)),$((tb - 1))" "$work/endDiff.png"
differing=$(convert "$work/endDiff.png" -format "%[fx:round(mean * w * h)]" info:)
if [ "$differing" -ne 0 ]; then
    where=$(convert "$work/endDiff.png" -trim -format "%wx%h%X%Y" info:)
    echo "$differing pixels of the board window differ from the render of the saved game, within $where" >&2
    # TILVERN_E2E_KEEP names a folder that keeps the images for a look.
    if [ -n "${TILVERN_E2E_KEEP:-}" ]; then
        mkdir -p "$TILVERN_E2E_KEEP"
        cp "$work/end.png" "$work/saved.png" "$work/endDiff.png" "$TILVERN_E2E_KEEP/"
    fi
    exit 1
fi
[ -n "${TILVERN_E2E_KEEP:-}" ] && mkdir -p "$TILVERN_E2E_KEEP" && cp "$work/end.png" "$work/saved.png" "$TILVERN_E2E_KEEP/"
echo "ok: after fast drags and autoscroll the board window shows the render of the saved game ($W x $H)"
