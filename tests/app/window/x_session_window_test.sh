#!/bin/sh
# The window kept from one start to the next in a real X session (Xvfb and openbox): a size and
# place set by hand come back at the next start, maximised it fills the screen's available
# height, and Cancel and Esc in a Render Preview's progress window end POV-Ray at once.
#   x_session_window_test.sh BUILD_DIR    (it starts its own X session with tools/x-session.sh)
set -eu
. "$(dirname "$0")/x_session_lib.sh"

mkdir -p "$work/models" "$work/config" "$work/bin" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n' >"$work/models/square.obj"
# POV-Ray stands in as a script that says who it is, tells of its progress and renders for good.
printf '#!/bin/sh\necho $$ > "%s/povray.pid"\necho "Rendered 2048 of 307200 pixels (0%%)" >&2\nexec sleep 60\n' \
    "$work" >"$work/bin/povray"
chmod +x "$work/bin/povray"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" PATH="$work/bin:$PATH"
nonempty() { [ -s "$1" ]; }

splash_gone() { ! windows --onlyvisible --name '^About Marlquin$' >/dev/null; }
start() {
    (cd "$work/models" && exec "$build/app/marlquin") >>"$work/marlquin.log" 2>&1 &
    marlquin=$!
    pids="$pids $marlquin"
    window=$(windows --sync --onlyvisible --pid "$marlquin" --name '^Marlquin$' | head -n 1)
    [ -n "$window" ] || fail "no window named Marlquin"
    wait_for 60 framed "$window" || fail "the window manager never framed the window"
    wait_for 10 splash_gone || fail "the splash stays up"
}
# The client area's place on the screen and its size: "X Y W H".
client() {
    xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                                 /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
extents() { xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }  # left right top bottom
close_window() {
    close_by_window_manager "$marlquin" || fail "the close command did not end the program"
}

# A size and a place set by hand come back.
start
xdotool windowsize "$window" 600 450
xdotool windowmove "$window" 120 90
kept=$(settled 30 client)
set -- $kept
[ "$3" -eq 600 ] && [ "$4" -eq 450 ] || fail "the window was not resized by hand: $kept"
close_window
grep -q '^WindowWidth=9000$' "$work/config/Marlquin.INI" || fail "no width saved: $(cat "$work/config/Marlquin.INI")"
start
again=$(settled 30 client)
[ "$again" = "$kept" ] || fail "the window comes back at $again, not at $kept"

# Maximised (as the settings ask, which the window manager's maximise keeps), it fills the
# screen's available height.
close_window
[ "$(grep '^\[' "$work/config/Marlquin.INI")" = "[General]" ] ||
    fail "the settings hold more than the General section: $(cat "$work/config/Marlquin.INI")"
echo 'WindowMaximized=True' >>"$work/config/Marlquin.INI"
start
available=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $4}')
tall() { set -- $(client) $(extents); [ $(($4 + $7 + $8)) -eq "$available" ]; }
wait_for 60 tall || fail "maximised, the window is $(client) with a frame of $(extents), not $available high"
xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED_VERT || fail "the window is not maximised"

# Esc, then Cancel, in the progress window of a Render Preview of the selected file.
for how in Escape Cancel; do
    rm -f "$work/povray.pid"
    set -- $(client)
    dpi=$(xdpyinfo | awk '/resolution:/ {split($2, r, "x"); print r[1]; exit}')
    px() { echo $(( ($1 * dpi + 720) / 1440 )); }
    xdotool mousemove $(($1 + $3 / 2 + $(px 300))) $(($2 + $(px 300) + $(px 1440) + 8)) click 1  # square.obj
    sleep 0.3
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+t
    sleep 0.3
    xdotool key r  # Render Preview
    wait_for 30 nonempty "$work/povray.pid" || fail "Render Preview started no POV-Ray"
    povray=$(cat "$work/povray.pid")
    progress=$(windows --sync --onlyvisible --name '^Rendering square.obj' | head -n 1)
    [ -n "$progress" ] || fail "no progress window"
    xdotool windowactivate --sync "$progress"
    if [ "$how" = Escape ]; then
        xdotool key Escape
    else  # the Cancel button, at the right end of the window's bottom row
        set -- $(xwininfo -id "$progress" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                                               /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
        xdotool mousemove $(($1 + $3 - 45)) $(($2 + $4 - 22)) click 1
    fi
    wait_for 2 ended "$povray" || fail "POV-Ray renders on after $how"
    progress_gone() { ! windows --onlyvisible --name '^Rendering square.obj' >/dev/null; }
    wait_for 10 progress_gone ||
        fail "the progress window stays after $how"
    windows --onlyvisible --name '^Render Preview - ' >/dev/null && fail "a preview came after $how"
    runs "$marlquin" || fail "the program ended with the preview"
done
[ -z "$(ls -A "$work/tmp")" ] || fail "cancelled previews left scratch folders: $(ls "$work/tmp")"
close_window
echo "ok"
