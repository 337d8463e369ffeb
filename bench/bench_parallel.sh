#!/usr/bin/env bash
# velk-scan on every core against one thread, in one run so that the ratios
# share the machine's state. First the all-core rows: 10^12..+10^10 and
# 10^15..+10^10 with --threads = the cores, against the machine's bound
# measured in the same rounds (as many independent one-thread processes as
# cores at once, each over an equal share of the range) and against
# `primesieve A B --count` on every core; targets: at least 0.95x the
# bound's speed and at most 0.9x primesieve's time. Then the ranges from
# 10^12 and from 10^15,
# the sieved range 1..10^10, the same range against primesieve counting it
# on every core, and GNU parallel running --plan pieces one thread each next
# to --threads. Each figure is the median of RUNS runs (default 7), the
# commands taken in turn run by run (a shared host drifts: only figures of
# the same rounds compare), wall time and CPU time (user + sys) of the whole
# process; every file is checked against the one-thread run's. Then what
# bounds the ratio on this machine: as many independent one-thread
# processes as cores, each over its share of 1..10^10 and of 10^15..+10^9,
# against one process over the whole (the CPU that running every core at
# once adds, with nothing shared), and primesieve's own ratio. Then the
# peak memory of 1, 4 and all threads near 10^12, 4*10^14 and 2^53.
# Targets (15 cores; about 4/5 of the core count elsewhere): all threads >=
# 12x one thread on 10^12..+2*10^9, 10^15..+10^9 and 1..10^10; 1..10^10 on
# all threads at most primesieve's time; peak memory below 48 MiB on one
# thread and below 128 MiB on any count.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELK_BUILD_DIR:-$here/build}"
scan="$build/bin/velk-scan"
runs="${RUNS:-7}"
cores="$(nproc)"
[ -x "$scan" ] || { echo "bench_parallel.sh: $scan is missing (build velk-scan)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# timed COMMAND...: prints the wall and the CPU seconds (user + sys) of one
# run, or the wall and "-" without GNU time or for a shell function.
timed() {
  if [ -x /usr/bin/time ] && ! declare -F "$1" > /dev/null; then
    # The wall from the shell's clock: GNU time's has 10 ms steps.
    local begin="$EPOCHREALTIME"
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" > /dev/null 2> "$work/stderr" \
      || { cat "$work/stderr" >&2; return 1; }
    awk -v a="$begin" -v b="$EPOCHREALTIME" '{printf "%.3f %.2f\n", b - a, $1 + $2}' "$work/time"
  else
    local begin="$EPOCHREALTIME"
    "$@" > /dev/null 2> "$work/stderr" || { cat "$work/stderr" >&2; return 1; }
    awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f -\n", b - a}'
  fi
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# wallOf/cpuOf: the medians of the walls and CPU times of timed's lines.
wallOf() { printf '%s\n' "$@" | cut -d' ' -f1 | median; }
cpuOf() { printf '%s\n' "$@" | cut -d' ' -f2 | { grep -v -- - || echo 0; } | median; }
# shares FROM TO N: N one-thread velk-scan processes at once, each over
# its share of FROM..TO; prints their summed CPU seconds (without GNU
# time, "-").
shares() {
  local k a b step=$((($2 - $1 + 1) / $3))
  for k in $(seq 0 $(($3 - 1))); do
    a=$(($1 + k * step)); b=$((k == $3 - 1 ? $2 : a + step - 1))
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f "%U %S" -o "$work/share.$k" "$scan" --from "$a" --to "$b" --no-save -q \
        --threads 1 &
    else
      "$scan" --from "$a" --to "$b" --no-save -q --threads 1 &
    fi
  done
  wait
  if [ -x /usr/bin/time ]; then
    cat "$work"/share.* | awk '{s += $1 + $2} END {printf "%.2f\n", s}'
  else
    echo -
  fi
  rm -f "$work"/share.*
}

# pieces FROM TO N DIR: GNU parallel, one velk-scan per piece and core, then
# the pieces joined in order into DIR/joined.txt.
pieces() {
  "$scan" --from "$1" --to "$2" --plan "$3" \
    | parallel -j "$cores" --colsep ' ' "$scan" --from {1} --to {2} --dir "$4" --threads 1 -q
  "$scan" --from "$1" --to "$2" --plan "$3" | cut -d' ' -f1 | sed "s|.*|$4/PSQP-&.txt|" \
    | xargs cat > "$4/joined.txt"
}

echo "velk-scan on $cores cores, median of $runs runs; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# 0. The all-core rows: velk-scan on every core, the bound (the shares'
# processes together, wall time) and primesieve, taken in turn each round.
for range in "1000000000000 1010000000000" "1000000000000000 1000010000000000"; do
  read -r from to <<< "$range"
  all=() bound=() ps=()
  for i in $(seq "$runs"); do
    all+=("$(timed "$scan" --from "$from" --to "$to" --no-save -q --threads "$cores")")
    bound+=("$(timed shares "$from" "$to" "$cores")")
    ps+=("$(timed primesieve "$from" "$to" --count --threads="$cores")")
  done
  tN="$(wallOf "${all[@]}")"; tb="$(wallOf "${bound[@]}")"; tp="$(wallOf "${ps[@]}")"
  echo "$from..$to: --threads $cores ${tN} s, bound ($cores one-thread processes over shares)" \
    "${tb} s, primesieve --count --threads=$cores ${tp} s: $(ratio "$tb" "$tN")x the bound's speed" \
    "(target >= 0.95), $(ratio "$tN" "$tp")x primesieve's time (target <= 0.9)"
done

# 1. From 10^12 and from 10^15 (the exact sieve, these ranges being long).
for range in "1000000000000 1002000000000" "1000000000000000 1000001000000000"; do
  read -r from to <<< "$range"
  one=() all=()
  for i in $(seq "$runs"); do
    mkdir -p "$work/p1" "$work/pN"
    one+=("$(timed "$scan" --from "$from" --to "$to" --dir "$work/p1" -q --threads 1 --overwrite)")
    all+=("$(timed "$scan" --from "$from" --to "$to" --dir "$work/pN" -q --threads "$cores" --overwrite)")
  done
  cmp -s "$work/p1/PSQP-$from.txt" "$work/pN/PSQP-$from.txt" || { echo "files differ ($from)" >&2; exit 1; }
  t1="$(wallOf "${one[@]}")"; tN="$(wallOf "${all[@]}")"
  echo "$from..$to: --threads 1 ${t1} s (cpu $(cpuOf "${one[@]}") s), --threads $cores ${tN} s" \
    "(cpu $(cpuOf "${all[@]}") s): $(ratio "$t1" "$tN")x"
done

# 2. 1..10^10: the sieve decides; primesieve's count on every core and on
# one beside it.
one=() all=() ps=() ps1=() par=()
for i in $(seq "$runs"); do
  mkdir -p "$work/s1" "$work/sN" "$work/sP$i"
  one+=("$(timed "$scan" --from 1 --to 10000000000 --dir "$work/s1" -q --threads 1 --overwrite)")
  all+=("$(timed "$scan" --from 1 --to 10000000000 --dir "$work/sN" -q --threads "$cores" --overwrite)")
  ps+=("$(timed primesieve 1e10 --count --threads "$cores")")
  ps1+=("$(timed primesieve 1e10 --count --threads 1)")
  if command -v parallel > /dev/null; then
    par+=("$(timed pieces 1 10000000000 30 "$work/sP$i")")
  fi
done
cmp -s "$work/s1/PSQP-1.txt" "$work/sN/PSQP-1.txt" || { echo "files differ (1..10^10)" >&2; exit 1; }
t1="$(wallOf "${one[@]}")"; tN="$(wallOf "${all[@]}")"
tp="$(wallOf "${ps[@]}")"; tp1="$(wallOf "${ps1[@]}")"
echo "1..10^10: --threads 1 ${t1} s (cpu $(cpuOf "${one[@]}") s), --threads $cores ${tN} s" \
  "(cpu $(cpuOf "${all[@]}") s): $(ratio "$t1" "$tN")x"
echo "1..10^10: --threads $cores ${tN} s, primesieve 1e10 --count (all threads) ${tp} s" \
  "(cpu $(cpuOf "${ps[@]}") s): $(ratio "$tN" "$tp")x primesieve's time"
echo "primesieve 1e10 --count: 1 thread ${tp1} s (cpu $(cpuOf "${ps1[@]}") s), all threads ${tp} s:" \
  "$(ratio "$tp1" "$tp")x"
if [ "${#par[@]}" -gt 0 ]; then
  cmp -s "$work/s1/PSQP-1.txt" "$work/sP1/joined.txt" || { echo "joined pieces differ" >&2; exit 1; }
  echo "1..10^10: GNU parallel of --plan 30 (-j $cores, --threads 1 each) $(wallOf "${par[@]}") s," \
    "--threads $cores ${tN} s"
fi

# What every core at once costs with nothing shared: the CPU of $cores
# independent one-thread processes over shares of a range against one over
# all of it (their ratio bounds what threads can reach).
if [ -x /usr/bin/time ]; then
  for range in "2 10000000000" "1000000000000001 1000001000000000"; do
    read -r from to <<< "$range"
    whole=() split=()
    for i in $(seq "$runs"); do
      whole+=("$(timed "$scan" --from "$from" --to "$to" --no-save -q --threads 1)")
      split+=("x $(shares "$from" "$to" "$cores")")
    done
    c1="$(cpuOf "${whole[@]}")"; cN="$(cpuOf "${split[@]}")"
    echo "$from..$to: one process cpu ${c1} s, $cores processes at once over its shares cpu ${cN} s:" \
      "at most $(awk -v a="$c1" -v b="$cN" -v n="$cores" 'BEGIN {printf "%.1f", n * a / b}')x on $cores cores"
  done
fi

# 3. Peak memory near 10^12, 4*10^14 and 2^53 (10^8 numbers each) for 1, 4
# and all threads, and for far more threads than cores. Targets: below
# 48 MiB on one thread, below 128 MiB on any count.
if [ -x /usr/bin/time ]; then
  for from in 1000000000000 400000000000000 9007199154740992; do
    for threads in 1 4 "$cores" 100; do
      /usr/bin/time -f "%M" -o "$work/rss" "$scan" --from "$from" --to "$((from + 99999999))" \
        --no-save -q --threads "$threads"
      echo "peak memory, --threads $threads from $from over 10^8 numbers: $(( $(cat "$work/rss") / 1024 )) MiB"
    done
  done
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
