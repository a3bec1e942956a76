#!/usr/bin/env bash
# A Slurm cluster of one node on this machine, for trying --farm slurm and for its test: munged,
# slurmctld and slurmd run as root from a folder of their own, with a minimal slurm.conf and no
# systemd.
#
#   tools/slurm-node.sh start DIR [OWNER]
#                                   makes DIR (empty or missing), starts the daemons, waits for the
#                                   node and prints the line to source: export SLURM_CONF=DIR/slurm.conf.
#                                   With OWNER (a process id), a watchdog stops the cluster once that
#                                   process is gone, however it ends (a test that is killed).
#   tools/slurm-node.sh stop DIR    stops the daemons started in DIR, and every process that has
#                                   DIR's slurm.conf in its environment (job steps, tasks, commands)
#
# start exits 77 with a message when this machine cannot run such a cluster (not root, Slurm or
# munge not installed, or the daemons do not come up).
set -euo pipefail

usage() { echo "usage: tools/slurm-node.sh start DIR [OWNER] | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage
command=$1
dir=$2
owner=${3:-}
[ -d "$dir" ] && dir=$(cd "$dir" && pwd)

# Whether the process runs; one that has ended but is not reaped yet (a zombie) does not.
runs() { [ -e "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# The processes that have this cluster's slurm.conf in their environment, but for this script and
# its ancestors (the test that stops the cluster has it too).
cluster_processes() {
  local ancestors=" " pid=$$ entry
  while [ "$pid" -gt 1 ]; do
    ancestors+="$pid "
    pid=$(ps -o ppid= -p "$pid" 2>/dev/null || echo 1)
    pid=${pid// /}
  done
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    [[ $ancestors == *" $pid "* ]] && continue
    tr '\0' '\n' 2>/dev/null < "$entry/environ" | grep -qxF "SLURM_CONF=$dir/slurm.conf" && echo "$pid"
  done
}

stop() {
  local name pid
  for name in slurmd slurmctld munged; do
    [ -f "$dir/$name.pid" ] || continue
    pid=$(cat "$dir/$name.pid")
    # a daemon of this folder, not another process that was given the number of one that ended
    grep -qF "$dir" "/proc/$pid/cmdline" 2>/dev/null || continue
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do runs "$pid" || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -f "$dir"/*.pid
  for pid in $(cluster_processes); do kill -9 "$pid" 2>/dev/null || true; done
}

# Run detached by start: stops the cluster once its owner is gone.
watch() {
  while runs "$owner"; do sleep 0.5; done
  stop
}

# Stops whatever was started, and says why no cluster can run here.
cannot() {
  echo "slurm-node: $*" >&2
  stop
  exit 77
}

# A TCP port that nothing listens on now.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start() {
  [ "$(id -u)" -eq 0 ] || cannot "the daemons run as root, and this is user $(id -un)"
  local program
  for program in munged slurmctld slurmd sbatch sinfo; do
    command -v "$program" >/dev/null || cannot "$program is not installed (Debian: apt install slurm-wlm munge)"
  done
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  chmod 0700 "$dir"
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 0700 "$dir/munge"
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 0400 "$dir/munge/munge.key"
  munged --force --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" --log-file="$dir/munged.log" \
    --pid-file="$dir/munged.pid" --seed-file="$dir/munge/seed" || cannot "munged did not start: $(tail -n 3 "$dir/munged.log" 2>/dev/null)"

  local host cpus memory
  host=$(hostname -s)
  cpus=$(nproc)
  memory=$(awk '/MemTotal/ { print int($2 / 1024 * 0.8) }' /proc/meminfo)
  cat > "$dir/slurm.conf" <<CONF
ClusterName=marlquin
SlurmctldHost=$host
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmdTimeout=60
NodeName=$host CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -f "$dir/slurm.conf" || cannot "slurmctld did not start: $(tail -n 3 "$dir/slurmctld.log" 2>/dev/null)"
  slurmd -f "$dir/slurm.conf" || cannot "slurmd did not start: $(tail -n 3 "$dir/slurmd.log" 2>/dev/null)"
  local state=""
  for _ in $(seq 100); do
    state=$(sinfo -h -N -o %T 2>/dev/null | head -n 1 || true)
    [ "$state" = idle ] && break
    sleep 0.2
  done
  [ "$state" = idle ] || cannot "the node did not come up (its state: ${state:-none}): $(tail -n 3 "$dir/slurmd.log" 2>/dev/null)"
  [ -z "$owner" ] || setsid -f "$0" watch "$dir" "$owner" </dev/null >/dev/null 2>&1
  echo "export SLURM_CONF=$dir/slurm.conf"
}

case $command in
  start) start ;;
  stop) stop ;;
  watch) watch ;;
  *) usage ;;
esac
