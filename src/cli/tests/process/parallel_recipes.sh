#!/usr/bin/env bash
# The recipes of docs/parallel.md on a small range: GNU parallel on this
# machine, GNU parallel through its ssh route (to the local host ":"), the
# Slurm job array script with the array's variables set by hand, and
# --part with --resume. Each joined file must equal one pass's file.
# Usage: parallel_recipes.sh VELK_SCAN DOCS_FOLDER
set -euo pipefail
scan="$(realpath "$1")"
docs="$(realpath "$2")"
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

# Refusals: the status and the message, and a foreign file left as it is.
expect_status() {  # status, text in stderr, args...
  local want="$1" says="$2"; shift 2
  local got=0
  velk-scan "$@" > /dev/null 2> "$work/err" || got=$?
  if [ "$got" -ne "$want" ] || ! grep -q -- "$says" "$work/err"; then
    echo "FAIL: velk-scan $*: status $got (want $want), stderr: $(cat "$work/err")"
    exit 1
  fi
}
expect_status 1 "too few perfect squares" --from 1 --to 100 --plan 64
expect_status 1 "whole number" --from 2.5 --to 1000 --part 1/2
expect_status 2 "needs K/N" --part 3/2
expect_status 2 "needs saving on" --resume --no-save
mkdir "$work/foreign"
printf 'Dear diary,\r\n' > "$work/foreign/PSQP-1.txt"
expect_status 1 "does not belong to a run from 1 to 1000" --to 1000 --dir "$work/foreign" --resume
[ "$(cat "$work/foreign/PSQP-1.txt")" = "$(printf 'Dear diary,\r')" ] || { echo "FAIL: foreign file changed"; exit 1; }
echo "ok: refusals"
