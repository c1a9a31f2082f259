#!/usr/bin/env bash
# Gathers the edge pieces with E in the real program under a virtual X
# server, and turns on Shift+E; closes it, which saves the game, and starts
# it again. The saved games before, after and after the restart show: only
# edge pieces moved, each inside the board and apart from every other
# piece, all of them; the restart kept the positions and the edge pieces'
# view. With tilvern-make as the third argument, the same on a puzzle it
# makes: 300 pieces scattered at random.
set -euo pipefail
program=$1
tool=$2
make=${3:-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
e2eScratchHome
puzzle=()
if [ -n "$make" ]; then
    convert "$(dirname "${BASH_SOURCE[0]}")/../../desktop/screenshots/board.png" -resize '900x600!' "$work/picture.jpg"
    "$make" "$work/picture.jpg" -o "$work/made" --pieces 300 --random-scatter --seed 0x2C41 --program "$program" >/dev/null
    program=$work/made
    puzzle=(--puzzle "$program")
fi

# Starts the program, presses the keys given, closes it with Escape.
play() {
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        source "$e2eCommon"
        "$0" &
        pid=$!
        waitForMainWindow "$pid" 300
        sleep 1
        for key in "$@"; do
            xdotool key "$key"
            sleep 0.5
        done
        xdotool key Escape
        wait "$pid"
    ' "$program" "$@"
}

pieces() { "$tool" save-info "$HOME"/Documents/Tilvern/*.sav --pieces "${puzzle[@]}"; }

play
pieces > "$work/before.txt"
play e shift+e
pieces > "$work/after.txt"
play
pieces > "$work/restarted.txt"

read -r _ boardW _ boardH _ < <("$tool" info "${puzzle[@]:1}" | grep "^board ")
grep -q "^valid yes$" "$work/after.txt" || { echo "the saved game does not load" >&2; exit 1; }
grep -q "^edges only$" "$work/after.txt" || { echo "the edge pieces' view was not saved" >&2; exit 1; }
grep -q "^edges only$" "$work/restarted.txt" || { echo "the edge pieces' view did not survive the restart" >&2; exit 1; }

# Fields: piece I X Y group G edge E corner C extent L T R B.
verdict=$(awk -v W="$boardW" -v H="$boardH" '
    FNR == 1 { file++ }
    $1 != "piece" { next }
    file == 1 { bx[$2] = $3; by[$2] = $4; next }
    file == 2 {
        n = $2 + 1
        x[$2] = $3; y[$2] = $4; edge[$2] = $8; l[$2] = $12; t[$2] = $13; r[$2] = $14; b[$2] = $15
        next
    }
    file == 3 { if ($3 != x[$2] || $4 != y[$2]) lost++ }
    END {
        for (i = 0; i < n; i++) {
            if (x[i] == bx[i] && y[i] == by[i]) continue
            moved++
            if (edge[i] != 1) bad = bad " piece " i " is no edge piece;"
            if (l[i] < 0 || t[i] < 0 || r[i] > W || b[i] > H) bad = bad " piece " i " leaves the board;"
            for (j = 0; j < n; j++)
                if (j != i && l[i] < r[j] && l[j] < r[i] && t[i] < b[j] && t[j] < b[i])
                    bad = bad " piece " i " meets piece " j ";"
        }
        for (i = 0; i < n; i++) if (edge[i] == 1) edges++
        if (moved != edges) bad = bad " " moved " of " edges " edge pieces moved;"
        if (lost) bad = bad " " lost " positions changed over the restart;"
        print (bad == "" ? "ok " moved : "bad" bad)
    }' "$work/before.txt" "$work/after.txt" "$work/restarted.txt")
case $verdict in
ok*) echo "ok: ${verdict#ok } edge pieces gathered apart inside the board, kept over a restart with the edge pieces' view" ;;
*) echo "$verdict" >&2; exit 1 ;;
esac
