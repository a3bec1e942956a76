#!/bin/sh
# The installed program in a real X session (Xvfb and openbox): it installs, its menu entry is
# valid, its splash shows in front of the main window, its window "Marlquin" keeps its outer size limits under a window manager, and a click on
# a file and on Convert writes the files.
#   x_session_test.sh BUILD_DIR    (it starts its own X session with tools/x-session.sh)
set -eu
. "$(dirname "$0")/x_session_lib.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null
desktop-file-validate "$work/prefix/share/applications/marlquin.desktop" || fail "the .desktop file is not valid"
for size in 16 24 32 48 64 128 256; do
    [ -s "$work/prefix/share/icons/hicolor/${size}x$size/apps/marlquin.png" ] || fail "no icon of $size pixels installed"
done
[ -s "$work/prefix/share/icons/hicolor/scalable/apps/marlquin.svg" ] || fail "no scalable icon installed"
[ -x "$work/prefix/bin/marlquin-cli" ] || fail "marlquin-cli not installed"

mkdir "$work/models"
# A square after enough unused corners that converting it changes the caption.
awk 'BEGIN { for (i = 0; i < 3000; i++) print "v 0 0 0"
             print "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 3001/1 3002/2 3003/3 3004/4" }' \
    >"$work/models/square.obj"
export XDG_CONFIG_HOME="$work/config"
# Every stacking order the window manager sets, bottom to top, from before the program starts.
stdbuf -oL xprop -root -spy _NET_CLIENT_LIST_STACKING >"$work/stacking" 2>&1 &
pids="$pids $!"
wait_for 60 test -s "$work/stacking" || fail "xprop does not follow the stacking order"
# Started as the menu entry starts it for a file: the file's folder opens (the settings saved at
# the end name it), not the current one.
(cd "$work" && exec "$work/prefix/bin/marlquin" models/square.obj) >"$work/marlquin.log" 2>&1 &
marlquin=$!
pids="$pids $!"
window=$(windows --sync --onlyvisible --name '^Marlquin$' | head -n 1)
[ -n "$window" ] || fail "no window named Marlquin"

# The splash stays in front of the main window for its second: some stacking order holds both,
# the splash above. It is hidden, not destroyed, so its window is still there to be named.
splash_gone() { ! windows --onlyvisible --name '^About Marlquin$' >/dev/null; }
wait_for 60 splash_gone || fail "the splash stays up"
splash=$(windows --name '^About Marlquin$' | head -n 1)
[ -n "$splash" ] || fail "no splash at start-up"
splash_above_main() {
    while read -r line; do
        on_top="" main_seen="" splash_seen=""
        for id in $(echo "$line" | grep -o "0x[0-9a-f]*"); do
            [ $((id)) -eq "$window" ] && on_top=main main_seen=1
            [ $((id)) -eq "$splash" ] && on_top=splash splash_seen=1
        done
        [ -n "$main_seen" ] && [ -n "$splash_seen" ] && [ "$on_top" = splash ] && return 0
    done <"$work/stacking"
    return 1
}
splash_above_main || fail "the splash is behind the main window"

# Outer size: the client size and the frame openbox puts around it.
outer() {
    geometry=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    set -- $geometry $extents
    echo "$(($1 + $3 + $4)) $(($2 + $5 + $6))"
}
outer_is() { [ "$(outer)" = "$1" ]; }
# resized_to W H: asks the window manager for that outer size; prints the size it settles at.
resized_to() {
    xdotool windowsize "$window" "$1" "$2"
    settled 30 outer
}
wait_for 60 framed "$window" || fail "the window manager never framed the window"
wait_for 60 outer_is "326 286" || fail "the window starts at $(outer), not 326 286"
size=$(settled 30 outer)
[ "$size" = "326 286" ] || fail "the window starts at $size, not 326 286"
size=$(resized_to 100 100)
[ "$size" = "326 286" ] || fail "the window shrinks to $size, below 326 286"
# At most the screen's available height: the work area the window manager leaves for windows.
available=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $4}')
xdotool windowsize "$window" 500 $((available + 200))
grown() { set -- $(outer); [ "$1" -ge 500 ] && [ "$2" -ge 768 ]; }
wait_for 60 grown || fail "the window does not grow: $(outer)"
set -- $(settled 30 outer)
[ "$1" -ge 500 ] && [ "$2" -eq "$available" ] || fail "the window grows to $1 $2, not to a height of $available"
resized_to 318 260 >/dev/null  # back to the smallest size for the clicks

# The client area's origin on the screen and the menu bar's height, from the design at the
# screen's dpi: the file list's first entry, then the Convert button at the top right.
set -- $(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} END {print x, y, w}')
X=$1 Y=$2 WIDTH=$3
dpi=$(xdpyinfo | awk '/resolution:/ {split($2, r, "x"); print r[1]; exit}')
px() { echo $(( ($1 * dpi + 720) / 1440 )); }
menu=$(px 300)  # about the menu bar's height
xdotool mousemove $((X + $(px 2500))) $((Y + menu + $(px 1440) + 8)) click 1
sleep 0.3
stdbuf -oL xprop -spy -id "$window" _NET_WM_NAME >"$work/captions" 2>/dev/null &
pids="$pids $!"
wait_for 60 test -s "$work/captions" || fail "xprop does not follow the caption"
before=$(wc -l <"$work/captions")
xdotool mousemove $((X + WIDTH - $(px 600))) $((Y + menu + $(px 180))) click 1
# The close command must come after the run: during one it asks whether to cancel it.
wait_for 60 run_ended_after "$work/captions" "$before" || fail "the Convert did not end: $(tail -n 3 "$work/captions")"
[ -s "$work/models/square.pov" ] || fail "Convert wrote no square.pov"
[ -s "$work/models/square.inc" ] || fail "Convert wrote no square.inc"

# The window manager's close command ends the program and saves the settings in the user's
# configuration folder.
close_by_window_manager "$marlquin" || fail "the close command did not end the program"
grep -qx "SourceFolder=$work/models" "$work/config/Marlquin.INI" || fail "the close command saved no SourceFolder"
echo "ok"
