#!/usr/bin/env python3
"""velk-scan --format csv and --format jsonl, read back with Python's own
csv and json readers, must hold the values of the text lines, row by row."""
import csv
import io
import json
import subprocess
import sys

COLUMNS = ["Perfect Square", "Interval Count", "Prime Count", "Prime Ratio",
           "Log Count", "Log Ratio", "Difference"]
FIELDS = [name.lower().replace(" ", "_") for name in COLUMNS]


def run(scan, args, fmt):
    done = subprocess.run([scan, "--no-save", "--format", fmt] + args,
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{args} --format {fmt}: status {done.returncode}: {done.stderr}")
    return done.stdout


def text_values(line):
    columns = line.split(" , ")
    assert len(columns) == 7, line
    # A lone "." is a ratio that rounds to 0.
    return [0.0 if c == "." else float(c) for c in columns]


def check(scan, args):
    text = run(scan, args, "text").splitlines()
    expected = [text_values(line) for line in text]

    rows = list(csv.reader(io.StringIO(run(scan, args, "csv"), newline="")))
    assert rows and rows[0] == COLUMNS, f"{args}: CSV header {rows[:1]}"
    assert len(rows) - 1 == len(expected), f"{args}: {len(rows) - 1} CSV rows, {len(expected)} lines"
    for row, want, line in zip(rows[1:], expected, text):
        got = [float(v) for v in row]
        assert got == want, f"{args}: CSV {row} for {line!r}"

    objects = [json.loads(l) for l in run(scan, args, "jsonl").splitlines()]
    assert len(objects) == len(expected), f"{args}: {len(objects)} JSON lines, {len(expected)} lines"
    for obj, want, line in zip(objects, expected, text):
        assert list(obj) == FIELDS, f"{args}: JSON fields {list(obj)}"
        got = [float(obj[f]) for f in FIELDS]
        assert all(isinstance(obj[f], (int, float)) for f in FIELDS), obj
        assert got == want, f"{args}: JSON {obj} for {line!r}"
    return len(expected)


def main():
    scan = sys.argv[1]
    cases = [
        ["--from", "1", "--to", "2000000"],
        ["--from", "-3", "--to", "10000", "--plain"],
        # From 10^12: the randomised test and the first squares past it.
        ["--from", "999999000001", "--to", "1000004000004"],
        # No interval closes: the CSV still has its header, JSON lines nothing.
        ["--from", "4", "--to", "4"],
    ]
    for args in cases:
        print(f"{' '.join(args)}: {check(scan, args)} lines agree")


if __name__ == "__main__":
    main()
