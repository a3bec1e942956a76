# What the X-session tests share; each sources it first thing:
#   . "$(dirname "$0")/x_session_lib.sh"      with BUILD_DIR as the script's first argument
# The script runs itself again inside an X session of its own (tools/x-session.sh), works in the
# scratch folder $work, and at its end the processes listed in $pids are ended and $work removed
# (also when it is ended by SIGTERM, as it is when the session goes). $work is named for the
# script's process, so that the next test removes it should the script be killed outright.
# A script may redefine report_failure (what fail prints besides its message) and clean_up_more.
tools=$(dirname "$0")/../../../tools
[ -z "${MARLQUIN_IN_X_SESSION:-}" ] && MARLQUIN_IN_X_SESSION=1 exec "$tools/x-session.sh" "$0" "$@"
build=$1
. "$tools/test-scratch.sh"
remove_left_behind marlquin-test
new_scratch_folder marlquin-test
work=$scratch_folder
# Every process the test starts has its folder in its environment: ours tells them from others
# that were given the number of one of ours that has ended (numbers come round again quickly on a
# busy machine), and end_ours SIGNAL PID... ends only ours.
export MARLQUIN_TEST_WORK="$work"
ours() { tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qxF "MARLQUIN_TEST_WORK=$work"; }
end_ours() {
    signal=$1
    shift
    for pid in "$@"; do
        if ours "$pid"; then kill "-$signal" "$pid" 2>/dev/null || true; fi  # it may end meanwhile
    done
}
pids=""
clean_up_more() { :; }
cleanup() {
    end_ours TERM $pids
    clean_up_more
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# A failure leaves a picture of the screen in the build folder.
report_failure() {
    [ -n "${DISPLAY:-}" ] && import -window root "$build/x_session_failure.png" 2>/dev/null || true
}
fail() {
    echo "FAIL: $*" >&2
    report_failure
    exit 1
}
wait_for() {  # wait_for SECONDS COMMAND...: true once the command succeeds within that time
    tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
# settled SECONDS COMMAND...: prints the command's output once two reads of it 0.3 s apart agree
# (false, and the last read, when they never do within that time). The window manager and the
# program answer a change of a window in several steps; a state read between two of them is none.
settled() {
    tries=$(($1 * 10 / 3))
    shift
    last=$("$@")
    for _ in $(seq "$tries"); do
        sleep 0.3
        now=$("$@")
        [ "$now" = "$last" ] && { echo "$now"; return 0; }
        last=$now
    done
    echo "$last"
    return 1
}
# windows ARGUMENTS...: what `xdotool search ARGUMENTS` finds, one window a line; looked for again
# when a window went away while xdotool walked the tree, as its X error ends xdotool unanswered.
windows() {
    for _ in $(seq 100); do
        if found=$(xdotool search "$@" 2>"$work/xdotool.err"); then
            echo "$found"
            return 0
        fi
        grep -q 'X Error' "$work/xdotool.err" || return 1
    done
    return 1
}
# runs PID, ended PID: whether the process runs; one that has ended but is not reaped yet (a zombie)
# does not.
runs() { [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
ended() { ! runs "$1"; }
# close_by_window_manager PID: the window manager's close command (Alt+F4 to $window made active)
# until the program PID has ended: a key pressed while the window manager moves the focus may be lost.
close_by_window_manager() {
    for _ in 1 2 3 4 5 6; do
        xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
        wait_for 10 ended "$1" && return 0
    done
    return 1
}
# framed WINDOW: the window is mapped and the window manager has put its frame around it.
framed() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' &&
        xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
# held_writes FOLDER MARKS [PAUSE-MS]: the environment entries (for env) under which the program is
# held at its first write into a partial file in FOLDER: it creates MARKS/held and goes on once
# MARKS/go exists; with PAUSE-MS every such write waits that long (tests/support/held_writes.cpp).
held_writes() {
    echo "LD_PRELOAD=$build/tests/support/libmarlquin_held_writes.so MARLQUIN_HELD_WRITES=$1" \
        "${2:+MARLQUIN_HOLD_MARKS=$2} ${3:+MARLQUIN_WRITE_PAUSE_MS=$3}" \
        "ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
}
# run_ended_after CAPTIONS LINE: a run that began after line LINE of CAPTIONS (what
# `xprop -spy -id WINDOW _NET_WM_NAME` wrote, one line a change) has ended: the caption changed at
# least twice since, and is back to the program's name, which no caption during a run is.
run_ended_after() {
    [ "$(sed -n "$(($2 + 1)),\$p" "$1" | wc -l)" -ge 2 ] && tail -n 1 "$1" | grep -q '"Marlquin"$'
}
