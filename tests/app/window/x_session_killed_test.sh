#!/bin/sh
# An X-session test killed outright part of the way, as CTest's time limit kills a test: its Xvfb,
# openbox, program and script end with it, and once the test has run again, no process and no
# scratch folder of the killed run is left.
#   x_session_killed_test.sh BUILD_DIR    (it starts its own X session with tools/x-session.sh)
set -eu
. "$(dirname "$0")/x_session_lib.sh"
test_script=$(dirname "$0")/x_session_test.sh
# The test in an X session of its own, not in this one.
run_test() { env -u MARLQUIN_IN_X_SESSION -u DISPLAY sh "$test_script" "$build"; }

# tree PID: PID and every process under it, one "PID NAME" a line, from one look at the processes
tree() {
    ps -e -o pid=,ppid=,comm= | awk -v root="$1" '
        { parent[$1] = $2; name[$1] = $3 }
        END { for (p in parent) { q = p; while (q != root && q in parent) q = parent[q]; if (q == root) print p, name[p] } }'
}
# Whether one of the victims runs; one that has ended but is not reaped yet (a zombie) does not.
running() {
    for pid in $victims; do
        case $(ps -o stat= -p "$pid" 2>/dev/null) in '' | Z*) ;; *) return 0 ;; esac
    done
    return 1
}
none_running() { ! running; }

# Started so that its process is the one CTest would start: env and sh become tools/x-session.sh.
env -u MARLQUIN_IN_X_SESSION -u DISPLAY sh "$test_script" "$build" >"$work/killed.log" 2>&1 &
killed=$!
program_up() {
    processes=$(tree "$killed" | awk '{ print $2 }')
    for name in marlquin Xvfb openbox; do echo "$processes" | grep -qx "$name" || return 1; done
}
wait_for 120 program_up || fail "the test never started its program: $(cat "$work/killed.log")"
victims=$(tree "$killed" | awk '{ print $1 }')
folders=""
for pid in $victims; do
    for folder in "${TMPDIR:-/tmp}"/marlquin-test-"$pid"-?????? "${TMPDIR:-/tmp}"/marlquin-x-session-"$pid"-??????; do
        [ -d "$folder" ] && folders="$folders $folder"
    done
done
[ -n "$folders" ] || fail "no scratch folder is named for the processes of the test ($victims), so this test shows nothing"
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true

wait_for 60 none_running || fail "left running after SIGKILL: $(for pid in $victims; do ps -o pid=,args= -p "$pid"; done)"
run_test >"$work/again.log" 2>&1 || fail "the test failed when run again: $(cat "$work/again.log")"
for folder in $folders; do
    [ -e "$folder" ] && fail "the run again left $folder of the killed one"
done
echo "ok"
