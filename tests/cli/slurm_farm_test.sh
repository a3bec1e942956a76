#!/usr/bin/env bash
# --farm slurm against a real Slurm: a cluster of one node on this machine (tools/slurm-node.sh)
# renders a 12-frame sequence as one array job, three frames a task, and the command waits for it
# and makes the video. The frames must be on disk and each must have been rendered by an array
# task; the daemons started here are stopped whatever happens.
#
#   tests/cli/slurm_farm_test.sh MARLQUIN_CLI
#   tests/cli/slurm_farm_test.sh --killed-part-way MARLQUIN_CLI
#                       the test killed outright once its cluster works (as CTest's time limit
#                       kills a test): its daemons and commands end with it, and once the test
#                       has run again, nothing of the killed run is left
#
# The scratch folder is named for the test's process (as the programs' own are), and a cluster
# left by a test whose process is gone is stopped and its folder removed at the start of the next.
# Exits 77 (skipped) with the reason when no Slurm cluster can run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
node=$here/../../tools/slurm-node.sh
. "$here/../../tools/test-scratch.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {  # wait_for SECONDS COMMAND...: true once the command succeeds within that time
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
runs() { [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

if [ "${1:-}" = --killed-part-way ]; then
  cli=$2
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  bash "$0" "$cli" > "$log" 2>&1 &
  killed=$!
  folder=""
  at_work() {  # the killed test's cluster is up and its command talks to it
    folder=$(ls -d "${TMPDIR:-/tmp}/marlquin-slurm-test-$killed-"?????? 2>/dev/null | head -n 1)
    [ -n "$folder" ] && [ -e "$folder/out.txt" ]
  }
  if ! wait_for 240 at_work; then
    wait "$killed" && status=0 || status=$?
    [ $status -eq 77 ] && { cat "$log"; exit 77; }
    fail "the test never got its cluster to work: $(cat "$log")"
  fi
  # Its daemons, and the processes that talk to its cluster (they have its slurm.conf in their
  # environment): the command, and the job's steps and tasks.
  victims=$(cat "$folder"/cluster/*.pid)
  for entry in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null < "$entry/environ" | grep -qxF "SLURM_CONF=$folder/cluster/slurm.conf" &&
      victims="$victims ${entry#/proc/}"
  done
  kill -KILL "$killed"
  wait "$killed" 2>/dev/null || true
  none_running() { for pid in $victims; do runs "$pid" && return 1; done; return 0; }
  wait_for 60 none_running || fail "left running after SIGKILL: $(for pid in $victims; do runs "$pid" && ps -o pid=,args= -p "$pid"; done)"
  bash "$0" "$cli" > "$log" 2>&1 || fail "the test failed when run again: $(cat "$log")"
  [ -e "$folder" ] && fail "the run again left $folder of the killed one"
  echo "PASS: the killed test's daemons and commands ended with it, and its folder went with the next run"
  exit 0
fi

cli=$1
remove_left_behind marlquin-slurm-test bash -c '"$0" stop "$1/cluster"' "$node"
new_scratch_folder marlquin-slurm-test
scratch=$scratch_folder
cleanup() {
  "$node" stop "$scratch/cluster" || true
  rm -rf "$scratch"
}
trap cleanup EXIT

status=0
# The daemons leave the scratch folder's lock alone, so that a cluster left running by a killed
# test does not keep the next one from stopping it.
exports=$("$node" start "$scratch/cluster" $$ 9<&-) || status=$?
if [ $status -eq 77 ]; then echo "SKIPPED: no Slurm cluster can run on this machine (see above)"; exit 77; fi
[ $status -eq 0 ] || fail "tools/slurm-node.sh start ended with $status"
eval "$exports"

# A red cube that stays and a blue one that moves, one OBJ file a frame.
cube() { # X Y HALF FIRST MATERIAL
  local dx dy dz
  for dx in -1 1; do for dy in -1 1; do for dz in -1 1; do
    awk -v x="$1" -v y="$2" -v h="$3" -v a="$dx" -v b="$dy" -v c="$dz" 'BEGIN { printf "v %g %g %g\n", x + a * h, y + b * h, c * h }'
  done; done; done
  echo "usemtl $5"
  local f=$4
  echo "f $f $((f + 2)) $((f + 3)) $((f + 1))"
  echo "f $((f + 4)) $((f + 5)) $((f + 7)) $((f + 6))"
  echo "f $f $((f + 1)) $((f + 5)) $((f + 4))"
  echo "f $((f + 2)) $((f + 6)) $((f + 7)) $((f + 3))"
  echo "f $f $((f + 4)) $((f + 6)) $((f + 2))"
  echo "f $((f + 1)) $((f + 3)) $((f + 7)) $((f + 5))"
}
frames=$scratch/frames
mkdir -p "$frames"
printf 'newmtl marker\nKd 0.9 0.1 0.1\nnewmtl box\nKd 0.1 0.3 0.9\n' > "$frames/scene.mtl"
for k in $(seq 1 12); do
  { echo "mtllib scene.mtl"; cube 0 0 0.5 1 marker; cube "$(awk -v k="$k" 'BEGIN { print -3 + 6 * (k - 1) / 11 }')" 1.5 0.4 9 box; } \
    > "$frames/walk_$k.obj"
done

video=()
command -v ffmpeg >/dev/null && video=(--video "$scratch/walk.mp4")
out=$scratch/out.txt
(cd "$frames" && "$cli" animate --farm slurm --wait --frames-per-task 3 --size 48x36 -o "$scratch/anim" \
  "${video[@]}" walk_*.obj) > "$out" 2>&1 < /dev/null || { cat "$out"; fail "animate --farm slurm --wait failed"; }
cat "$out"
grep -q '^submitted: Slurm job [0-9]*, 12 frames' "$out" || fail "no job id was printed"
job=$(sed -n 's/^submitted: Slurm job \([0-9]*\),.*/\1/p' "$out")

anim=$scratch/anim
for k in 01 02 03 04 05 06 07 08 09 10 11 12; do
  [ "$(head -c 4 "$anim/walk_$k.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "walk_$k.png is missing or no PNG"
done
[ -z "$(find "$anim" -name '*.part' -o -name 'frame_*' -type d)" ] || fail "a task left a half-made picture"
grep -q '^#SBATCH --array=0-3$' "$anim/walk.sbatch" || fail "walk.sbatch asks for no array of 4 tasks"

# Every frame rendered once, by the task of the array job that holds it.
logs=("$anim"/walk_slurm/walk_"$job"_*.log)
[ ${#logs[@]} -eq 4 ] || fail "${#logs[@]} task logs, not 4"
for task in 0 1 2 3; do
  log=$anim/walk_slurm/walk_${job}_$task.log
  for k in $((3 * task + 1)) $((3 * task + 2)) $((3 * task + 3)); do
    grep -q "^task $task of job $job on .*: frame $k\$" "$log" || fail "frame $k was not rendered by task $task: $(cat "$log")"
  done
done
if [ ${#video[@]} -gt 0 ]; then
  [ -s "$scratch/walk.mp4" ] || fail "no video was made"
  grep -q "^wrote: $scratch/walk.mp4\$" "$out" || fail "the video was not listed"
fi

# Run again: every frame is there, so nothing is submitted.
(cd "$frames" && "$cli" animate --farm slurm --wait --size 48x36 -o "$scratch/anim" walk_*.obj) > "$out" 2>&1 < /dev/null ||
  { cat "$out"; fail "the second run failed"; }
grep -q "every frame of $anim/walk.pov is rendered already" "$out" || { cat "$out"; fail "the second run did not find its frames"; }
grep -q '^submitted' "$out" && fail "the second run submitted a job"

# A folder named by sbatch's rules as much as the shell's: "%j" is the job id in a log path, "#"
# begins a comment, quotes and blanks group; all of it must reach the tasks as it stands.
odd="$scratch/a%j%x b'c\"d#e\$f"
(cd "$frames" && "$cli" animate --farm slurm --wait --frames-per-task 6 --size 48x36 -o "$odd" walk_*.obj) > "$out" 2>&1 < /dev/null ||
  { cat "$out"; fail "animate into an oddly named folder failed"; }
for k in 01 06 07 12; do [ -s "$odd/walk_$k.png" ] || fail "walk_$k.png is missing in $odd"; done
[ "$(ls "$odd"/walk_slurm/walk_*_*.log | wc -l)" -eq 2 ] || fail "the task logs are not in $odd/walk_slurm"

# A POV-Ray that fails on the second task's frames (the tasks take PATH from the submit): the job
# fails, saying which frames are missing, and no task leaves its scratch folder behind.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\ncase " $* " in *" +SF4 "*) echo "Parse Error: broken frame" >&2; exit 1;; esac\nexec /usr/bin/povray "$@"\n' \
  > "$scratch/bin/povray"
chmod +x "$scratch/bin/povray"
status=0
(cd "$frames" && PATH=$scratch/bin:$PATH "$cli" animate --farm slurm --wait --force --frames-per-task 3 --size 48x36 \
  -o "$scratch/anim" walk_*.obj) > "$out" 2>&1 < /dev/null || status=$?
cat "$out"
[ $status -eq 1 ] || fail "a broken frame ended with $status, not 1"
grep -q "without frames 4, 5, 6" "$out" || fail "the failure does not name the frames missing"
[ -z "$(find "$anim/walk_slurm" -mindepth 1 -type d)" ] || fail "a failed task left its scratch folder: $(ls "$anim/walk_slurm")"
grep -q "^task 1, its log $anim/walk_slurm/walk_[0-9]*_1.log:\$" "$out" || fail "the failed task's log is not named"
grep -q "Parse Error: broken frame" "$out" || fail "POV-Ray's error line is not quoted"

# What the job asks of Slurm, in the script's #SBATCH lines and in the job Slurm holds.
(cd "$frames" && "$cli" animate --farm slurm --wait --force --frames-per-task 3 --size 48x36 -o "$scratch/anim" \
  --partition main --time 10:00 --mem 64M --cpus-per-task 2 --max-tasks 2 --sbatch-arg=--comment=marlquin walk_*.obj) \
  > "$out" 2>&1 < /dev/null || { cat "$out"; fail "animate with the job's requests failed"; }
job=$(sed -n 's/^submitted: Slurm job \([0-9]*\),.*/\1/p' "$out")
for line in '--array=0-3%2' '--partition="main"' '--time="10:00"' '--mem="64M"' '--cpus-per-task="2"' '"--comment=marlquin"'; do
  grep -qF "#SBATCH $line" "$anim/walk.sbatch" || fail "walk.sbatch has no #SBATCH $line"
done
shown=$(scontrol show job "$job")
for field in Partition=main TimeLimit=00:10:00 ArrayTaskThrottle=2 Comment=marlquin MinMemoryNode=64M CPUs/Task=2; do
  grep -q "$field" <<<"$shown" || fail "Slurm's job $job has no $field: $shown"
done
grep -q "+WT2" "$anim"/walk_slurm/walk_"$job"_0.log 2>/dev/null || grep -q 'WT"${SLURM_CPUS_PER_TASK' "$anim/walk.sbatch" ||
  fail "the tasks' POV-Ray takes no threads from Slurm"

# A job held in the queue: the same command again is refused naming it, and Ctrl-C while waiting
# for it tells that it goes on (or, with --cancel-on-interrupt, cancels it).
(cd "$frames" && "$cli" animate --farm slurm --force --size 48x36 -o "$scratch/anim" --sbatch-arg=--hold walk_*.obj) \
  > "$out" 2>&1 < /dev/null || { cat "$out"; fail "the held job was not submitted"; }
held=$(sed -n 's/^submitted: Slurm job \([0-9]*\),.*/\1/p' "$out")
rm "$anim/walk_01.png"
status=0
(cd "$frames" && "$cli" animate --farm slurm --size 48x36 -o "$scratch/anim" walk_*.obj) > "$out" 2>&1 < /dev/null || status=$?
[ $status -eq 1 ] || fail "a second submit ended with $status"
grep -q "Slurm job $held of this animation is pending still; wait for it, stop it with scancel $held, or give --force" "$out" ||
  { cat "$out"; fail "the second submit does not name the job queued"; }
scancel "$held"
for cancel in "" --cancel-on-interrupt; do
  (cd "$frames" && exec "$cli" animate --farm slurm --wait --force --size 48x36 -o "$scratch/anim" --sbatch-arg=--hold $cancel walk_*.obj) \
    > "$out" 2>&1 < /dev/null &
  waiting=$!
  submitted_or_ended() { grep -q '^submitted' "$out" || ! runs "$waiting"; }
  wait_for 120 submitted_or_ended || true
  held=$(sed -n 's/^submitted: Slurm job \([0-9]*\),.*/\1/p' "$out")
  [ -n "$held" ] || { cat "$out"; fail "the waited job was not submitted"; }
  kill -INT "$waiting"
  wait "$waiting" || true
  if [ -z "$cancel" ]; then
    grep -q "^Slurm job $held goes on; scancel $held stops it\$" "$out" || { cat "$out"; fail "Ctrl-C did not tell that the job goes on"; }
    squeue -h -j "$held" | grep -q . || fail "the job did not go on"
    scancel "$held"
  else
    grep -q "^Slurm job $held was cancelled (scancel $held)\$" "$out" || { cat "$out"; fail "Ctrl-C did not tell of the cancel"; }
    unqueued() { [ -z "$(squeue -h -j "$held" -t PENDING,RUNNING 2>/dev/null)" ]; }
    wait_for 60 unqueued || true
    [ -z "$(squeue -h -j "$held" -t PENDING,RUNNING 2>/dev/null)" ] || fail "--cancel-on-interrupt left job $held queued"
  fi
done

# The video without --wait: a second job, which depends on the first, makes it on the node.
if command -v ffmpeg >/dev/null; then
  (cd "$frames" && "$cli" animate --farm slurm --force --frames-per-task 6 --size 48x36 -o "$scratch/anim" \
    --video "$scratch/dependent.mp4" walk_*.obj) > "$out" 2>&1 < /dev/null || { cat "$out"; fail "the dependent video was not submitted"; }
  first=$(sed -n 's/^submitted: Slurm job \([0-9]*\),.*/\1/p' "$out")
  second=$(sed -n 's/^submitted: Slurm job \([0-9]*\) makes the video .*/\1/p' "$out")
  [ -n "$second" ] || { cat "$out"; fail "no job makes the video"; }
  grep -q "^#SBATCH --dependency=afterok:$first\$" "$anim/walk_video.sbatch" || fail "the video's job does not wait for job $first"
  wait_for 120 test -s "$scratch/dependent.mp4" || true
  [ -s "$scratch/dependent.mp4" ] || fail "job $second made no video: $(cat "$anim"/walk_slurm/walk_video_"$second".log 2>/dev/null)"
  # The job's trap removes its hidden files once the video is in place: they are looked for once it has ended.
  video_job_ended() { [ -z "$(squeue -h -j "$second" 2>/dev/null)" ]; }
  wait_for 120 video_job_ended || true
  [ -z "$(find "$scratch" -maxdepth 1 -name '.marlquin-*')" ] || fail "the video's job left its hidden file"
fi

# Without a configuration to find, one line says how to point at one.
status=0
(cd "$frames" && env -u SLURM_CONF "$cli" animate --farm slurm --force --size 48x36 -o "$scratch/anim" walk_*.obj) \
  > "$out" 2>&1 < /dev/null || status=$?
[ $status -eq 1 ] || fail "sbatch without a configuration ended with $status"
grep -q "^error: sbatch finds no Slurm configuration: point SLURM_CONF at" "$out" || { cat "$out"; fail "no word of the configuration"; }

"$node" stop "$scratch/cluster"
for pidfile in "$scratch"/cluster/*.pid; do [ -e "$pidfile" ] && fail "$(basename "$pidfile" .pid) was not stopped"; done
echo "PASS: 12 frames rendered by 4 array tasks of Slurm job $job"
