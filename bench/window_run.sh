#!/usr/bin/env bash
# The window under Xvfb, through velk_window_probe (which creates Form1 and
# clicks Command1 itself):
# 1. the default run (1..100000000, saving on): must finish in under 2 s,
#    and clicks during a run must be handled within 50 ms;
# 2. the window against velk-scan over 1..2*10^10 with saving on and the
#    same thread count (the CPUs in VELK_BENCH_CPUS, default 4: one core;
#    both take as many threads as CPUs): the medians of VELK_BENCH_PAIRS
#    pairs (default 5) and the median of the pairs' ratios, window over
#    velk-scan (target at most 1.10). The window's time runs from the
#    click to the pass's end, velk-scan's is its whole process;
# 3. click to pause: the time from a click on "Pause" to the pass's stop at
#    its next number, as the window shows it, median of 7 runs over the
#    same range, the clicks 10 %, 20 %, ... 70 % into the run (target under
#    50 ms).
# Figures only: only part 1 (and a results file that differs) sets the
# exit status.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELK_BUILD_DIR:-$here/build}"
probe="$build/tools/velk_window_probe"
scan="$build/bin/velk-scan"
for tool in "$probe" "$scan"; do
  if [ ! -x "$tool" ]; then
    echo "window_run.sh: $tool is missing (build the targets velk_window_probe and velk-scan)" >&2
    exit 1
  fi
done
cpus="${VELK_BENCH_CPUS:-4}"
pairs="${VELK_BENCH_PAIRS:-5}"
to=20000000000

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

echo "window_run.sh: default run under Xvfb"
status=0
xvfb-run -a "$probe" bench "$folder" || status=$?

threads="$(taskset -c "$cpus" nproc)"
echo "window_run.sh: 1..$to, saving on, on CPUs $cpus ($threads threads), $pairs pairs"
window_ms=()
scan_ms=()
ratios=()
for ((i = 1; i <= pairs; i++)); do
  rm -rf "$folder/window" "$folder/scan"
  mkdir -p "$folder/window"
  w="$(taskset -c "$cpus" xvfb-run -a "$probe" time "$folder/window" 1 "$to")"
  start="$(date +%s%N)"
  taskset -c "$cpus" "$scan" --from 1 --to "$to" --dir "$folder/scan" --threads "$threads" \
    --quiet --progress-every=86400 2>/dev/null
  s="$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')"
  cmp -s "$folder/window/PSQP-1.txt" "$folder/scan/PSQP-1.txt" ||
    { echo "window_run.sh: the window's results file differs from velk-scan's" >&2; exit 1; }
  r="$(awk -v w="$w" -v s="$s" 'BEGIN { printf "%.3f", w / s }')"
  echo "  pair $i: window $w ms, velk-scan $s ms, ratio $r"
  window_ms+=("$w")
  scan_ms+=("$s")
  ratios+=("$r")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "  median: window $(median "${window_ms[@]}") ms, velk-scan $(median "${scan_ms[@]}") ms," \
  "ratio $(median "${ratios[@]}") (target <= 1.10)"

echo "window_run.sh: click to pause over 1..$to on CPUs $cpus (target < 50 ms)"
rm -rf "$folder/window"
mkdir -p "$folder/window"
taskset -c "$cpus" xvfb-run -a "$probe" pause "$folder/window" 1 "$to" 7
exit "$status"
