#!/usr/bin/env bash
# The window's default run (1..100000000, saving on) under Xvfb: must finish
# in under 2 s, and clicks during a run must be handled within 50 ms.
# Uses velk_window_probe, which creates Form1 and clicks Command1 itself.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELK_BUILD_DIR:-$here/build}"
probe="$build/tools/velk_window_probe"
if [ ! -x "$probe" ]; then
  echo "window_run.sh: $probe is missing (build the target velk_window_probe)" >&2
  exit 1
fi

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT

echo "window_run.sh: default run under Xvfb"
xvfb-run -a "$probe" bench "$folder"
