#!/usr/bin/env python3
"""velk-scan --format csv and --format jsonl, read back with Python's own
csv and json readers, must hold the values of the text lines, row by row,
under the same field names; --format bfile must give the terms of A014085."""
import csv
import io
import json
import subprocess
import sys

FIELDS = ["perfect_square", "interval_count", "prime_count", "prime_ratio",
          "log_count", "log_ratio", "difference"]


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
    assert rows and rows[0] == FIELDS, f"{args}: CSV header {rows[:1]}"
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


# a(0)..a(79) of A014085, the primes between k^2 and (k+1)^2, counted once
# with a plain sieve of Eratosthenes up to 80^2.
A014085 = [
    0, 2, 2, 2, 3, 2, 4, 3, 4, 3, 5, 4, 5, 5, 4, 6, 7, 5, 6, 6,
    7, 7, 7, 6, 9, 8, 7, 8, 9, 8, 8, 10, 9, 10, 9, 10, 9, 9, 12, 11,
    12, 11, 9, 12, 11, 13, 10, 13, 15, 10, 11, 15, 16, 12, 13, 11, 12, 17, 13, 16,
    16, 13, 17, 15, 14, 16, 15, 15, 17, 13, 21, 15, 15, 17, 17, 18, 22, 14, 18, 23,
]


def check_bfile(scan):
    # Up to 80^2: the lines close the intervals up to it, a(0) to a(79).
    out = run(scan, ["--to", "6400"], "bfile")
    want = "".join(f"{k} {a}\n" for k, a in enumerate(A014085))
    assert out == want, f"bfile up to 80^2:\n{out}"
    # A pass from 2 begins with 3: its first line misses the prime 2 and
    # gives no term, so the file starts at a(2).
    out = run(scan, ["--from", "2", "--to", "6400"], "bfile")
    assert out == want[want.index("2 2\n"):], f"bfile from 2:\n{out}"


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
    check_bfile(scan)
    print("bfile: a(0) to a(79) of A014085")


if __name__ == "__main__":
    main()
