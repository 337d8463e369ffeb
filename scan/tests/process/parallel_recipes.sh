#!/usr/bin/env bash
# The recipes of docs/parallel.md on a small range: GNU parallel on this
# machine, GNU parallel through its ssh route (to the local host ":"), the
# Slurm job array script with the array's variables set by hand, and
# --part with --resume. Each joined file must equal one pass's file.
# Usage: parallel_recipes.sh VELK_SCAN DOCS_FOLDER
set -euo pipefail
scan="$1"
docs="$2"
if ! command -v parallel > /dev/null; then
  echo "GNU parallel is not installed (Debian package parallel)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
from=1000
to=30000000
pieces=16
PATH="$(dirname "$scan"):$PATH"

mkdir "$work/whole"
velk-scan --from "$from" --to "$to" --dir "$work/whole" --quiet
expected="$work/whole/PSQP-$from.txt"

join_pieces() {  # folder -> the pieces joined in order on stdout
  velk-scan --from "$from" --to "$to" --plan "$pieces" | cut -d' ' -f1 \
    | sed "s|.*|$1/PSQP-&.txt|" | xargs cat
}
check() {  # name, joined file
  if ! cmp -s "$2" "$expected"; then
    echo "FAIL: $1: the joined pieces differ from one pass"
    exit 1
  fi
  echo "ok: $1"
}

# --plan covers [from, to]: it starts and ends there, neighbours meet.
velk-scan --from "$from" --to "$to" --plan "$pieces" > "$work/plan"
[ "$(wc -l < "$work/plan")" -eq "$pieces" ] || { echo "FAIL: $pieces lines expected"; exit 1; }
awk -v f="$from" -v t="$to" 'NR == 1 && $1 != f { exit 1 } NR > 1 && $1 != prev { exit 1 }
  { prev = $2 } END { if (prev != t) exit 1 }' "$work/plan" || { echo "FAIL: plan"; exit 1; }

# GNU parallel here.
mkdir "$work/local"
velk-scan --from "$from" --to "$to" --plan "$pieces" \
  | parallel --colsep ' ' velk-scan --from {1} --to {2} --dir "$work/local" --threads 1 --quiet
join_pieces "$work/local" > "$work/local.txt"
check "GNU parallel" "$work/local.txt"

# The ssh route, to the local host.
mkdir "$work/ssh"
velk-scan --from "$from" --to "$to" --plan "$pieces" \
  | parallel --sshlogin 4/: --colsep ' ' --workdir "$work/ssh" \
      velk-scan --from {1} --to {2} --dir . --threads 1 --quiet
join_pieces "$work/ssh" > "$work/ssh.txt"
check "GNU parallel --sshlogin" "$work/ssh.txt"

# The Slurm script, one array task after the other.
for k in $(seq 1 "$pieces"); do
  SLURM_ARRAY_TASK_ID="$k" SLURM_ARRAY_TASK_COUNT="$pieces" SLURM_CPUS_PER_TASK=2 \
    VELK_SCAN="$scan" bash "$docs/velk-slurm.sh" "$from" "$to" "$work/slurm"
done
join_pieces "$work/slurm" > "$work/slurm.txt"
check "Slurm job array" "$work/slurm.txt"

# A piece cut off inside a line and resumed.
mkdir "$work/cut"
velk-scan --from "$from" --to "$to" --part 3/"$pieces" --dir "$work/cut" --quiet
third="$(sed -n 3p "$work/plan" | cut -d' ' -f1)"
cp "$work/cut/PSQP-$third.txt" "$work/third.txt"
truncate -s "$(( $(stat -c %s "$work/third.txt") / 2 ))" "$work/cut/PSQP-$third.txt"
velk-scan --from "$from" --to "$to" --part 3/"$pieces" --dir "$work/cut" --quiet --resume
cmp -s "$work/cut/PSQP-$third.txt" "$work/third.txt" || { echo "FAIL: resumed piece"; exit 1; }
echo "ok: --part with --resume"
