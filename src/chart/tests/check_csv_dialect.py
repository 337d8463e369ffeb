#!/usr/bin/env python3
"""The window's "Export CSV..." and velk-scan --format csv are one dialect:
for the same range they give the same bytes, and pandas reads either, and
velk-scan's --format jsonl, into the same frame with numeric columns."""
import io
import os
import subprocess
import sys
import tempfile

import pandas as pd

FIELDS = ["perfect_square", "interval_count", "prime_count", "prime_ratio",
          "log_count", "log_ratio", "difference"]


def scan_output(scan, first, last, fmt):
    done = subprocess.run([scan, "--no-save", "--format", fmt,
                           "--from", first, "--to", last], capture_output=True, check=False)
    if done.returncode != 0:
        sys.exit(f"velk-scan {first}..{last}: status {done.returncode}: {done.stderr!r}")
    return done.stdout


def exported(probe, folder, first, last):
    path = os.path.join(folder, f"export-{first}.csv")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([probe, "csv", folder, first, last, path], capture_output=True,
                          text=True, env=env, check=False)
    if done.returncode != 0:
        sys.exit(f"chart probe {first}..{last}: status {done.returncode}: {done.stderr}")
    with open(path, "rb") as f:
        return f.read()


def check(probe, scan, folder, first, last):
    window = exported(probe, folder, first, last)
    batch = scan_output(scan, first, last, "csv")
    assert window == batch, f"{first}..{last}: the exported CSV differs from velk-scan's"

    frames = [pd.read_csv(io.BytesIO(window)), pd.read_csv(io.BytesIO(batch))]
    frames.append(pd.read_json(io.BytesIO(scan_output(scan, first, last, "jsonl")), lines=True))
    for frame in frames:
        assert list(frame.columns) == FIELDS, list(frame.columns)
        for name in FIELDS:
            assert pd.api.types.is_numeric_dtype(frame[name]), f"{name}: {frame[name].dtype}"
    assert frames[0].equals(frames[1])
    # JSON gives whole-valued ratio columns as integers; the values agree.
    pd.testing.assert_frame_equal(frames[0], frames[2], check_dtype=False)
    return frames[0]


def main():
    probe, scan = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        frame = check(probe, scan, folder, "1", "1000000")
        # Every prime up to 10^6 (the last square), and the forms "." and "40.".
        assert frame["prime_count"].sum() == 78498
        assert frame.loc[0, "prime_ratio"] == 0 and frame.loc[2, "prime_ratio"] == 40
        assert frame["perfect_square"].dtype == "int64"
        # Across 10^12: 13-digit squares, the randomised test.
        frame = check(probe, scan, folder, "999999000001", "1000004000004")
        # (The first square of a fresh start, 10^12, closes no interval.)
        assert list(frame["perfect_square"]) == [1000002000001, 1000004000004]
    print("Export CSV, --format csv and jsonl: one frame, numeric columns")


if __name__ == "__main__":
    main()
