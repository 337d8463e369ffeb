#!/usr/bin/env bash
# A Slurm job array that scans one range in N pieces, one piece per array
# task, and the job that joins them.
#
#   sbatch --array=1-64 docs/velk-slurm.sh 1 1000000000000 64 /shared/velk-out
#
# Arguments: the first and last number, N (the number of pieces) and a
# folder every node can write. N is an argument, not the array's size, so
# any task can be run again on its own and scans the same piece, whatever
# array it runs in:
#
#   sbatch --array=3 docs/velk-slurm.sh 1 1000000000000 64 /shared/velk-out
#   sbatch --array=1-2 docs/velk-slurm.sh 1 1000000000000 64 /shared/velk-out
#
# Task K scans piece K of N with --resume: a task that was preempted,
# requeued or killed continues where it stopped, one that has finished
# leaves its piece as it is. It runs on the CPUs Slurm gave it (one unless
# the sbatch line asks for more with --cpus-per-task, which the script does
# not fix: a node with fewer CPUs would keep the job pending forever).
#
# Run without an array, the script joins the pieces into PSQP-<first>.txt
# in the folder the job was submitted from (or a fifth argument), once all
# are there, whole and complete:
#
#   sbatch --dependency=afterok:<the array's job id> docs/velk-slurm.sh 1 1000000000000 64 /shared/velk-out
#
# A piece that is missing, torn or incomplete is named (with the task to run
# again) and nothing is written; the job then fails.
#SBATCH --job-name=velk
#SBATCH --output=velk-%A_%a.log
#SBATCH --requeue
set -euo pipefail

usage="usage: sbatch --array=1-N velk-slurm.sh FROM TO N DIR   (without --array: join into [OUT])"
from="${1:?$usage}"
to="${2:?$usage}"
pieces="${3:?$usage}"
dir="${4:?$usage}"
out="${5:-${SLURM_SUBMIT_DIR:-.}}"
scan="${VELK_SCAN:-velk-scan}"
case "$pieces" in
  '' | *[!0-9]*) echo "velk-slurm.sh: N must be a whole number of pieces, not '$pieces'" >&2; exit 2 ;;
esac

if [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  exec "$scan" --from "$from" --to "$to" --plan "$pieces" --join "$dir" --dir "$out"
fi

task="$SLURM_ARRAY_TASK_ID"
if [ "$task" -lt 1 ] || [ "$task" -gt "$pieces" ]; then
  echo "velk-slurm.sh: array task $task has no piece: the plan has pieces 1 to $pieces" >&2
  exit 2
fi
# The task's CPUs: what Slurm says it gave, else what the process may run
# on (velk-scan's default follows the CPU set Slurm confines it to).
threads=()
if [ -n "${SLURM_CPUS_PER_TASK:-}" ]; then threads=(--threads "$SLURM_CPUS_PER_TASK"); fi

mkdir -p "$dir"
exec "$scan" --from "$from" --to "$to" --part "$task/$pieces" --dir "$dir" "${threads[@]}" \
  --resume --quiet --no-progress
