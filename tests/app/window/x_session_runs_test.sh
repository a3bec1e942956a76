#!/bin/sh
# The program's runs as a keyboard user makes them in a real X session (Xvfb and openbox): Enter
# and the keypad's Enter press Convert from the file list, the caption the window manager sees
# changes at most about 30 times a second at the lowest priority, Tab and a click give the
# priority bar its arrow keys, a first start writes for POV-Ray 3.7, and a bad file among others
# no longer ends the run: one box sums up once all are done.
#   x_session_runs_test.sh BUILD_DIR    (it starts its own X session with tools/x-session.sh)
set -eu
. "$(dirname "$0")/x_session_lib.sh"

models="$work/models"
mkdir -p "$models" "$work/config"
# A strip of quads large enough for many progress calls, then a bad file, a good one and a square.
awk 'BEGIN {
    n = 60000
    for (i = 0; i <= n; i++) printf "v %d 0 0\nv %d 1 0\nvt 0 0\nvt 0 1\nvn 0 0 1\nvn 0 0 1\n", i, i
    for (i = 0; i < n; i++) { a = 2 * i + 1; printf "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, a + 2, a + 2, a + 2, a + 3, a + 3, a + 3, a + 1, a + 1, a + 1 }
}' >"$models/a-strip.obj"
printf 'v 0 0 0\nv 1 2\n' >"$models/b-bad.obj"
square='v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n'
printf "$square" >"$models/c-good.obj"
printf "$square" >"$models/d-square.obj"
# No dialect stored; the lowest priority, so that every tenth line makes a progress call.
printf '[General]\nSourceDrive=/\nSourceFolder=%s\nPriority=10\n' "$models" >"$work/config/Marlquin.INI"
export XDG_CONFIG_HOME="$work/config"

# Every write into the partial files beside the models waits 100 ms: a run whose writing lasts many
# of the caption's slots (about a second for the strip) however fast this machine converts.
(cd "$work" && exec env $(held_writes "$models" "" 100) "$build/app/marlquin") >"$work/marlquin.log" 2>&1 &
marlquin=$!
pids="$marlquin"
window=$(windows --sync --onlyvisible --name '^Marlquin$' | head -n 1)
[ -n "$window" ] || fail "no window named Marlquin"
splash_gone() { ! windows --onlyvisible --name '^About Marlquin$' >/dev/null; }
wait_for 60 splash_gone || fail "the splash stays up"
xdotool windowactivate --sync "$window"

set -- $(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} END {print x, y, w}')
X=$1 Y=$2 WIDTH=$3
dpi=$(xdpyinfo | awk '/resolution:/ {split($2, r, "x"); print r[1]; exit}')
px() { echo $(( ($1 * dpi + 720) / 1440 )); }
menu=$(px 300)  # about the menu bar's height
first_file() { xdotool mousemove $((X + $(px 2500))) $((Y + menu + $(px 1440) + 8)) click 1; sleep 0.3; }

# Enter in the file list converts the strip; the window manager sees the caption meanwhile.
first_file
stdbuf -oL xprop -spy -id "$window" _NET_WM_NAME | while read -r line; do echo "$(date +%s.%N) $line"; done >"$work/captions" &
pids="$pids $!"
wait_for 60 test -s "$work/captions" || fail "xprop does not follow the caption"
xdotool key Return
wait_for 60 test -s "$models/a-strip.pov" || fail "Enter in the file list converted nothing"
wait_for 60 sh -c "tail -n 1 '$work/captions' | grep -q '\"Marlquin\"\$'" || fail "the caption is not back to Marlquin"
grep -q '^#version 3.7;' "$models/a-strip.pov" || fail "a first start does not write for POV-Ray 3.7"
# The changes during the run: from the first progress caption to the caption of the end.
awk '
    /% Reading|Sizing|% Writing/ { if (!start) start = $1; n++; last = $1 }
    END {
        seconds = last - start; if (seconds < 1) seconds = 1
        printf "%d captions in %.2f s\n", n, last - start
        exit !(n >= 3 && n <= 30 * seconds + 2)
    }' "$work/captions" >"$work/rate" || fail "the caption changed too often or not at all: $(cat "$work/rate")"

# The keypad's Enter, on the last file of the list (a run hides the list, so it is clicked again).
first_file
xdotool key End
xdotool key KP_Enter
wait_for 60 test -s "$models/d-square.pov" || fail "the keypad's Enter converted nothing"

# Tab from the file list to Convert and on to the priority bar, whose arrow keys then move it:
# 10, +1 by the key; a click on its right arrow gives it the focus again and +1, and +1 by the key.
first_file
xdotool key Tab Tab Right
sleep 0.2
h=$(( (WIDTH * 1440 / dpi - 4770) / 2 ))  # half the width beyond the design, in twips
bar_right=$(( $(px $((2 * h + 4695))) - 6 ))
xdotool mousemove $((X + bar_right)) $((Y + menu + $(px 720) + $(px 120))) click 1
sleep 0.2
xdotool key Right
sleep 0.2

# All four files, one of them bad: the run goes on to the end, then one box.
rm -f "$models"/*.inc "$models"/*.pov
first_file
xdotool key ctrl+a Return
box_up() { box=$(windows --onlyvisible --name '^Marlquin$' | grep -vx "$window" | head -n 1) && [ -n "$box" ]; }
wait_for 60 box_up || fail "no box after a run with a bad file"
for name in a-strip c-good d-square; do
    [ -s "$models/$name.pov" ] || fail "the run stopped before $name.obj"
done
[ -e "$models/b-bad.pov" ] && fail "b-bad.obj was written"
xdotool windowactivate --sync "$box" key Return
box_gone() { ! windows --onlyvisible --name '^Marlquin$' | grep -vqx "$window"; }
wait_for 60 box_gone || fail "the box stays up"

close_by_window_manager "$marlquin" || fail "the close command did not end the program"
grep -qx "Priority=13" "$work/config/Marlquin.INI" || fail "the priority bar took $(grep Priority "$work/config/Marlquin.INI")"
grep -qx "SourceFolder=$models" "$work/config/Marlquin.INI" || fail "the arrow keys reached the drive or folder list"
grep -q "MeshType" "$work/config/Marlquin.INI" && fail "MeshType was written though it holds its default"
cat "$work/rate"
echo "ok"
