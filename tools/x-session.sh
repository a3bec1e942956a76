#!/bin/sh
# Runs a command in an X session of its own: Xvfb on the first free display (96 dpi) with the
# openbox window manager, both ended afterwards. Xvfb, openbox and the command end with this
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
# A child run through setpriv is sent SIGTERM when this script is gone (a child of this shell
# itself: a shell function in the background would be a shell of its own in between).
exec 3>"$log/display"
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$log/xvfb.log" 2>&1 &
pids="$!"
exec 3>&-
wait_for_display() { for _ in $(seq 1200); do [ -s "$log/display" ] && return 0; sleep 0.05; done; return 1; }
wait_for_display || { cat "$log/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$log/display")
export DISPLAY
setpriv --pdeathsig TERM openbox >"$log/openbox.log" 2>&1 &
pids="$pids $!"
# Until openbox manages the screen (its check window is set: "window id # ..."), windows mapped
# are never shown; it may take seconds to start on a busy machine.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 600); do wm_ready && break; sleep 0.05; done
wm_ready || { cat "$log/openbox.log" "$log/xvfb.log" >&2; echo "openbox did not start" >&2; exit 1; }
setpriv --pdeathsig TERM "$@"
