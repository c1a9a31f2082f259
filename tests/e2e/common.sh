# common.sh: what every end-to-end script does before and around the real
# program: a scratch home of its own, and waiting for a window to appear.
# Sourced, not run.

# A scratch folder as HOME, TMPDIR and runtime folder, removed on exit; the
# real X server, not the offscreen platform the other tests use.
e2eScratchHome() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run" LANG=${1:-C.UTF-8}
    mkdir -p "$HOME/Documents" "$TMPDIR"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
    # The X part runs in a shell of xvfb-run's, which sources this again.
    e2eCommon=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh
    export e2eCommon
}

# Prints the first window whose name matches PATTERN once one exists, or
# nothing after TRIES tenths of a second (150 unless given).
waitForWindow() {
    local pattern=$1 tries=${2:-150} wid=
    for _ in $(seq 1 "$tries"); do
        wid=$(xdotool search --name "$pattern" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    echo "$wid"
}

# Sets wid to the program's main window once it shows; when none appears
# within TRIES tenths of a second (150 unless given), ends the program PID
# and the script with 3.
waitForMainWindow() {
    local pid=$1 tries=${2:-150}
    wid=$(waitForWindow "^Tilvern Solver$" "$tries")
    if [ -z "$wid" ]; then
        echo "no window titled Tilvern Solver appeared" >&2
        kill "$pid"
        exit 3
    fi
}
