#!/usr/bin/env bash
# Starts the real program with what it carries broken in the ways a copy can
# be (a description no puzzle has; without its archive section, stripped,
# cut short or with bytes appended) under
# a virtual X server, answers its message box with Return, and checks that
# it ended with 1, said why on standard error, stayed small and left no
# temporary file behind.
set -euo pipefail
bare=$1 rescomp=$2 resources=$3 program=$4
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome
unset LANG
mkdir -p "$work/scratch"

# A program carrying another grid word: its resources with the description changed.
withGrid() {
    local name=$1 grid=$2
    rm -rf "$work/res" && cp -r "$resources" "$work/res"
    sed -i "s/^puzzlespec 1 neutral words 32 0x[0-9A-Fa-f]*/puzzlespec 1 neutral words 32 $grid/" "$work/res/resources.txt"
    "$rescomp" compile "$work/res/resources.txt" "$work/$name.tlva"
    "$rescomp" attach "$bare" "$work/$name.tlva" "$work/$name"
}
withGrid huge 0xFFFFFFFF
withGrid nocolumn 0x00050000
# The archive is carried twice, in a section of its own and behind the
# trailer: a copy loses it only when it loses both.
objcopy --remove-section=.tilvern.resources "$program" "$work/bare"
strip -o "$work/stripped" "$work/bare"
# The copy cut short keeps its code whole and loses the end of the archive
# behind it (a sanitizer's runtime reading a program whose own section table
# is cut can fault on what is missing): the program's appended part, the
# bytes after its section table, behind the program without its section.
elfEnd=$(readelf -h "$program" | awk -F: '
    /Start of section headers/ {offset = $2 + 0}
    /Size of section headers/ {size = $2 + 0}
    /Number of section headers/ {count = $2 + 0}
    END {print offset + size * count}')
{ cat "$work/bare"; tail -c +$((elfEnd + 1)) "$program" | head -c -1000; } > "$work/cut"
{ cat "$work/bare"; printf 'appended'; } > "$work/appended"
chmod +x "$work/huge" "$work/nocolumn" "$work/stripped" "$work/cut" "$work/appended"

# name, LANG, what standard error says. The box is found by the part of its
# title every language shares (a window name outside Latin-1 does not match).
cases=(
    "huge|C.UTF-8|it asks for 65535 × 65535 pieces, more than the 32767"
    "huge|de_DE.UTF-8|Es verlangt 65535 × 65535 Teile"
    "nocolumn|C.UTF-8|it asks for 0 × 5 pieces"
    "stripped|C.UTF-8|carries no puzzle"
    "cut|C.UTF-8|carries no puzzle"
    "appended|C.UTF-8|carries no puzzle"
)
export work
failed=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    source "$e2eCommon"
    failed=0
    for c in "$@"; do
        IFS="|" read -r name lang says <<< "$c"
        LANG=$lang TMPDIR=$work/scratch timeout 30 /usr/bin/time -f %M -o "$work/rss" "$work/$name" 2> "$work/err" &
        pid=$!
        wid=$(waitForWindow "Tilvern")
        if [ -n "$wid" ]; then
            # Until the box has the focus a key goes nowhere: press until it is gone.
            for _ in $(seq 1 40); do
                sleep 0.3
                kill -0 "$pid" 2>/dev/null || break
                xdotool key Return
            done
        else
            kill "$pid" 2>/dev/null || true
        fi
        status=0
        wait "$pid" || status=$?
        rss=$(tail -n 1 "$work/rss" 2>/dev/null | grep -E "^[0-9]+$" || echo 0)
        problem=
        [ -n "$wid" ] || problem="no message box appeared"
        [ "$status" -eq 1 ] || problem="$problem; ended with $status"
        grep -q "^tilvern: .*$says" "$work/err" || problem="$problem; standard error: $(cat "$work/err")"
        [ "$rss" -gt 0 ] && [ "$rss" -lt 400000 ] || problem="$problem; $rss KiB resident"
        [ -z "$(ls -A "$work/scratch")" ] || problem="$problem; left $(ls "$work/scratch")"
        if [ -n "$problem" ]; then
            echo "FAIL $name $lang: $problem" >&2
            failed=1
        else
            echo "ok $name $lang: $(head -n 1 "$work/err") ($rss KiB)"
        fi
        rm -rf "${work:?}"/scratch/*
    done
    exit $failed
' bash "${cases[@]}" || failed=1
exit $failed
