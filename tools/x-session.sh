#!/bin/sh
# Runs a command in an X session of its own: Xvfb on a free display (96 dpi) with the openbox
# window manager, both ended afterwards. Xvfb, openbox and the command end with this
# script however it ends: killed outright, it has the kernel send them SIGTERM, and the next
# session removes the scratch folder it left.
#   tools/x-session.sh COMMAND [ARGUMENTS...]
set -eu
. "$(dirname "$0")/test-scratch.sh"
remove_left_behind marlquin-x-session
new_scratch_folder marlquin-x-session
log=$scratch_folder
pids=""
# Only the children of this script: a number of one that has ended may have been given to another.
cleanup() {
    for pid in $pids; do
        if [ "$(ps -o ppid= -p "$pid" 2>/dev/null | tr -d ' ')" = "$$" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    rm -rf "$log"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Every step of the start has the same minute, however busy the machine.
deadline=$(($(date +%s) + 60))
in_time() { [ "$(date +%s)" -lt "$deadline" ]; }
give_up() { cat "$log/openbox.log" "$log/xvfb.log" >&2 2>/dev/null; echo "$1" >&2; exit 1; }
alive() { kill -0 "$1" 2>/dev/null; }
# A child run through setpriv is sent SIGTERM when this script is gone (a child of this shell
# itself: a shell function in the background would be a shell of its own in between).
# Xvfb picks a display no other server holds and writes its number once it takes connections
# (-displayfd), so that sessions started at once never share one. Without -noreset it would start
# over when its last client goes, as the first probe below does, and refuse whoever connects meanwhile.
exec 3>"$log/display"
setpriv --pdeathsig TERM Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$log/xvfb.log" 2>&1 &
xvfb=$!
pids="$xvfb"
exec 3>&-
until grep -q '^[0-9][0-9]*$' "$log/display" 2>/dev/null; do
    alive "$xvfb" && in_time || give_up "Xvfb did not start"
    sleep 0.05
done
DISPLAY=:$(cat "$log/display")
export DISPLAY
until xdpyinfo >/dev/null 2>&1; do
    alive "$xvfb" && in_time || give_up "Xvfb on $DISPLAY does not answer"
    sleep 0.05
done
# Until openbox manages the screen (its check window is set: "window id # ..."), windows mapped
# are never shown; it may take seconds to start on a busy machine. An openbox that could not start
# is started again.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_openbox() {
    setpriv --pdeathsig TERM openbox >>"$log/openbox.log" 2>&1 &
    openbox=$!
    pids="$pids $openbox"
}
start_openbox
until wm_ready; do
    in_time || give_up "openbox did not start on $DISPLAY"
    alive "$openbox" || start_openbox
    sleep 0.05
done
setpriv --pdeathsig TERM "$@"
