#!/usr/bin/env bash
# The window's default run (1..100000000, saving on) under Xvfb with the
# chart open against the same run without it: the chart may cost at most
# 10 % (best of 15 runs each; medians shown too). Then, for information only
# (no target), a longer run (1..10^9, 31622 lines), where the chart redraws
# several times while the pass goes on.
# Uses velk_chart_probe, which creates Form1 with List1's menu installed,
# opens the chart and clicks Command1 itself.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELK_BUILD_DIR:-$here/build}"
probe="$build/tools/velk_chart_probe"
if [ ! -x "$probe" ]; then
  echo "chart_run.sh: $probe is missing (build the target velk_chart_probe)" >&2
  exit 1
fi

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

echo "chart_run.sh: default run under Xvfb, with and without the chart"
xvfb-run -a "$probe" bench "$folder" 15 100000000 2> >(grep -v 'XDG_RUNTIME_DIR' >&2)
echo "chart_run.sh: 1..1000000000 under Xvfb, with and without the chart (no target)"
xvfb-run -a "$probe" bench "$folder" 5 1000000000 2> >(grep -v 'XDG_RUNTIME_DIR' >&2) || true
