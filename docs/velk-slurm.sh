#!/usr/bin/env bash
# A Slurm job array that scans one range in pieces, one piece per array task.
#
#   sbatch --array=1-64 docs/velk-slurm.sh 1 1000000000000 /shared/velk-out
#
# Each task scans piece $SLURM_ARRAY_TASK_ID of $SLURM_ARRAY_TASK_COUNT with
# the task's CPUs and writes PSQP-<its first number>.txt into the folder (a
# folder every node can write). --resume lets a task that was preempted,
# requeued or killed continue where it stopped. When every task is done,
# join the pieces in order:
#
#   velk-scan --from 1 --to 1000000000000 --plan 64 | cut -d' ' -f1 \
#     | sed 's|.*|/shared/velk-out/PSQP-&.txt|' | xargs cat > PSQP-1.txt
#
#SBATCH --job-name=velk
#SBATCH --cpus-per-task=8
#SBATCH --output=velk-%A_%a.log
#SBATCH --requeue
set -euo pipefail

from="${1:?first number}"
to="${2:?last number}"
dir="${3:?results folder}"
: "${SLURM_ARRAY_TASK_ID:?run as a job array: sbatch --array=1-N}"
count="${SLURM_ARRAY_TASK_COUNT:-${SLURM_ARRAY_TASK_MAX:?}}"
threads="${SLURM_CPUS_PER_TASK:-1}"
scan="${VELK_SCAN:-velk-scan}"

mkdir -p "$dir"
exec "$scan" --from "$from" --to "$to" --part "$SLURM_ARRAY_TASK_ID/$count" \
  --dir "$dir" --threads "$threads" --resume --quiet --no-progress
