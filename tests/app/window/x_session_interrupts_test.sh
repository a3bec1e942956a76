#!/bin/sh
# The program in a real X session (Xvfb and openbox), ended from outside while it works: SIGTERM
# during a Convert leaves no partial file, SIGTERM during a Render Preview ends POV-Ray and removes
# the scratch folders, the window's close command during a Render Preview ends the program at
# once, and after SIGKILL POV-Ray dies with it and the next start removes what it left.
#   x_session_interrupts_test.sh BUILD_DIR    (it starts its own X session with tools/x-session.sh)
set -eu
. "$(dirname "$0")/x_session_lib.sh"
program=$build/app/marlquin
marlquin=""
clean_up_more() {
    end_ours KILL $marlquin $(cat "$work/povray.pid" 2>/dev/null)
}
report_failure() {
    echo "windows: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' '|')" >&2
    echo "models: $(ls -A "$work/models" | tr '\n' ' ')" >&2
}
outer() { xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
nonempty() { [ -s "$1" ]; }
empty_folder() { [ -z "$(ls -A "$1")" ]; }

mkdir "$work/models" "$work/bin" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" PATH="$work/bin:$PATH"
# POV-Ray stands in as a script that says who it is and waits.
printf '#!/bin/sh\necho $$ > "%s/povray.pid"\nexec sleep 60\n' "$work" >"$work/bin/povray"
chmod +x "$work/bin/povray"
# A square after enough unused corners that importing it changes the caption.
awk 'BEGIN { for (i = 0; i < 3000; i++) print "v 0 0 0"; print "v 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 3001 3002 3003" }' \
    >"$work/models/square.obj"
awk 'BEGIN { for (i = 0; i < 60000; i++) printf "v %d.5 %d.25 0.125\n", i, i % 977;
             for (i = 1; i + 2 <= 60000; i++) printf "f %d %d %d\n", i, i + 1, i + 2 }' >"$work/models/big.obj"

# start [NAME=VALUE...]: starts the program in the models folder, with those entries added to its
# environment, at its smallest size once its splash has gone.
splash_gone() { ! windows --onlyvisible --name '^About Marlquin$' >/dev/null; }
start() {
    (cd "$work/models" && exec env "$@" "$program") >>"$work/marlquin.log" 2>&1 &
    marlquin=$!
    window=$(windows --sync --onlyvisible --pid "$marlquin" --name '^Marlquin$' | head -n 1)
    [ -n "$window" ] || fail "no window named Marlquin"
    # Every change of the caption, one line each (the caption as it was when the change was seen).
    stdbuf -oL xprop -spy -id "$window" _NET_WM_NAME >"$work/captions" 2>/dev/null &
    pids="$pids $!"
    wait_for 60 nonempty "$work/captions" || fail "xprop does not follow the caption"
    wait_for 60 splash_gone || fail "the splash stays up"
    xdotool windowsize "$window" 318 260
    settled 30 outer >/dev/null
    set -- $(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')
    X=$1 Y=$2
    dpi=$(xdpyinfo | awk '/resolution:/ {split($2, r, "x"); print r[1]; exit}')
}
px() { echo $(( ($1 * dpi + 720) / 1440 )); }
click_file() {  # 1 or 2: the entries are big.obj, square.obj
    row=$(( $(px 1440) + 8 + ($1 - 1) * $(px 240) ))
    xdotool mousemove $((X + $(px 2500))) $((Y + $(px 300) + row)) click 1
    sleep 0.3
}
menu() {  # menu KEY ENTRY-KEY
    xdotool windowactivate --sync "$window" key --clearmodifiers "alt+$1"
    sleep 0.3
    xdotool key "$2"
}
killed_by() {  # killed_by SIGNAL-NUMBER: the program ended by that signal
    wait "$marlquin" && status=0 || status=$?
    [ "$status" -eq $((128 + $1)) ] || fail "the program ended with status $status, not by signal $1"
    marlquin=""
}
preview() {
    rm -f "$work/povray.pid"
    click_file 2
    before=$(wc -l <"$work/captions")
    menu f o   # Import OBJ
    wait_for 60 run_ended_after "$work/captions" "$before" || fail "the Import did not end: $(tail -n 3 "$work/captions")"
    menu t r   # Render Preview
    wait_for 60 nonempty "$work/povray.pid" || fail "Render Preview started no POV-Ray"
    povray=$(cat "$work/povray.pid")
}

# SIGTERM during a Convert, held at its first write into a partial file: no partial file beside
# the model.
mkdir "$work/marks"
start $(held_writes "$work/models" "$work/marks")
click_file 1
menu f c
wait_for 60 nonempty "$work/marks/held" || fail "the Convert never started to write"
ls -A "$work/models" | grep -q '\.part$' || fail "no partial file while the Convert writes, so this test shows nothing"
kill -TERM "$marlquin"
killed_by 15
ls -A "$work/models" | grep -q '\.part$' && fail "SIGTERM left a partial file: $(ls -A "$work/models")"

# SIGTERM during a Render Preview: POV-Ray ended, no scratch folder left.
start
preview
kill -TERM "$marlquin"
killed_by 15
wait_for 30 ended "$povray" || fail "POV-Ray renders on after SIGTERM"
empty_folder "$work/tmp" || fail "SIGTERM left scratch folders: $(ls "$work/tmp")"

# The close command during a Render Preview ends the program at once.
start
preview
close_by_window_manager "$marlquin" || fail "the program runs on after its window was closed"
marlquin=""
wait_for 30 ended "$povray" || fail "POV-Ray renders on after the window was closed"
empty_folder "$work/tmp" || fail "the close left scratch folders: $(ls "$work/tmp")"

# SIGKILL during a Render Preview: POV-Ray dies with the program, and the next start removes
# the scratch folder it left.
start
preview
kill -KILL "$marlquin"
killed_by 9
wait_for 30 ended "$povray" || fail "POV-Ray renders on after SIGKILL"
empty_folder "$work/tmp" && fail "a SIGKILL could not remove its scratch folder, so this test shows nothing"
start
empty_folder "$work/tmp" || fail "the next start left the scratch folders of the killed one: $(ls "$work/tmp")"
kill -TERM "$marlquin"
killed_by 15
echo "ok"
