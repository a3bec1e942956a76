#!/usr/bin/env bash
# --farm slurm against a real Slurm: a cluster of one node on this machine (tools/slurm-node.sh)
# renders a 12-frame sequence as one array job, three frames a task, and the command waits for it
# and makes the video. The frames must be on disk and each must have been rendered by an array
# task; the daemons started here are stopped whatever happens.
#
#   tests/cli/slurm_farm_test.sh MARLQUIN_CLI
#
# Exits 77 (skipped) with the reason when no Slurm cluster can run here.
set -euo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
node=$here/../../tools/slurm-node.sh
scratch=$(mktemp -d /tmp/marlquin-slurm-test.XXXXXX)
cleanup() {
  "$node" stop "$scratch/cluster" || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
exports=$("$node" start "$scratch/cluster") || status=$?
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

"$node" stop "$scratch/cluster"
for pidfile in "$scratch"/cluster/*.pid; do [ -e "$pidfile" ] && fail "$(basename "$pidfile" .pid) was not stopped"; done
echo "PASS: 12 frames rendered by 4 array tasks of Slurm job $job"
