#!/bin/sh
# Runs a command in an X session of its own: Xvfb on the first free display (96 dpi) with the
# openbox window manager, both ended afterwards.
#   tools/x-session.sh COMMAND [ARGUMENTS...]
set -eu
log=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$log"
}
trap cleanup EXIT
exec 3>"$log/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$log/xvfb.log" 2>&1 &
pids="$!"
exec 3>&-
for _ in $(seq 100); do [ -s "$log/display" ] && break; sleep 0.05; done
[ -s "$log/display" ] || { cat "$log/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$log/display")
export DISPLAY
openbox >"$log/openbox.log" 2>&1 &
pids="$pids $!"
# Until openbox manages the screen (its check window is set: "window id # ..."), windows mapped
# are never shown; it may take seconds to start on a busy machine.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 600); do wm_ready && break; sleep 0.05; done
wm_ready || { cat "$log/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }
"$@"
