#!/usr/bin/env python3
"""velk-scan's run summary on stderr (--summary=json and text) must hold
what a recount from its own report lines on stdout gives, also for a pass
stopped by a signal."""
import json
import math
import re
import signal
import subprocess
import sys


def run(scan, args):
    done = subprocess.run([scan, "--no-save"] + args, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{args}: status {done.returncode}: {done.stderr}")
    return done.stdout, done.stderr


def number(text):
    # A lone "." is a ratio that rounds to 0.
    return 0.0 if text == "." else float(text)


def hundredths(text):
    whole, _, frac = text.partition(".")
    sign = -1 if whole.startswith("-") else 1
    whole = whole.lstrip("-")
    return sign * (int(whole or "0") * 100 + int((frac + "00")[:2]))


def recount(lines, first, last):
    rows = [line.split(" , ") for line in lines]
    extremes = {}

    def keep(name, value, square, better):
        if name not in extremes or better(value, extremes[name]["value"]):
            extremes[name] = {"value": value, "perfect_square": square}

    for cols in rows:
        assert len(cols) == 7, cols
        square, interval, primes = number(cols[0]), number(cols[1]), number(cols[2])
        difference = number(cols[6])
        if interval > 1:
            keep("smallest_prime_count", primes, square, lambda a, b: a < b)
        keep("largest_prime_count", primes, square, lambda a, b: a > b)
        keep("smallest_difference", difference, square, lambda a, b: a < b)
        keep("largest_difference", difference, square, lambda a, b: a > b)
        gap = abs(hundredths(cols[3]) - hundredths(cols[5]))
        keep("largest_ratio_gap", gap, square, lambda a, b: a > b)
    if "largest_ratio_gap" in extremes:
        extremes["largest_ratio_gap"]["value"] /= 100
    want = {
        "intervals_closed": len(rows),
        "primes_counted": sum(number(cols[2]) for cols in rows),
        "numbers_stepped": last - first + 1,
    }
    for name in ("smallest_prime_count", "largest_prime_count", "smallest_difference",
                 "largest_difference", "largest_ratio_gap"):
        want[name] = extremes.get(name)
    return want


def check(scan, first, last):
    args = ["--from", str(first), "--to", str(last)]
    out, err = run(scan, args + ["--summary=json"])
    lines = out.splitlines()
    got = json.loads(err)
    want = recount(lines, first + (first % 2 == 0), last)
    for key, value in want.items():
        assert got[key] == value, f"{args}: {key} is {got[key]}, the lines give {value}"
    assert got["seconds"] > 0 and got["numbers_per_second"] > 0, got
    assert math.isclose(got["numbers_per_second"] * got["seconds"], got["numbers_stepped"],
                        rel_tol=1e-3, abs_tol=1), got

    # The text form names the same figures.
    _, text = run(scan, args + ["--summary=text", "-q"])
    fields = dict(line.split(": ", 1) for line in text.splitlines())
    assert int(fields["intervals closed"]) == want["intervals_closed"], text
    assert int(fields["primes counted"]) == want["primes_counted"], text
    largest = want["largest_difference"]
    assert fields["largest Difference"] == f"{largest['value']:.0f} at {largest['perfect_square']:.0f}", text
    return len(lines)


def check_stopped(scan):
    """A pass stopped by SIGTERM once its lines flow: the summary holds the
    lines printed before the stop and the numbers stepped up to it."""
    child = subprocess.Popen([scan, "--no-save", "--summary=json", "--to", "100000000000000"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = child.stdout.readline()
    child.send_signal(signal.SIGTERM)
    # Read on from the same buffered stream (communicate() would skip what
    # readline has buffered); stderr holds a few lines only.
    out = first + child.stdout.read()
    err = child.stderr.read()
    child.wait()
    lines = out.splitlines()
    summary, message = err.splitlines()[-2:]
    stepped = re.search(r"stopped by SIGTERM after (\d+)", message)
    assert stepped, err
    want = recount(lines, 1, int(stepped.group(1)))
    got = json.loads(summary)
    for key, value in want.items():
        assert got[key] == value, f"stopped: {key} is {got[key]}, the lines give {value}"
    return len(lines)


def main():
    scan = sys.argv[1]
    for first, last in [(1, 5000000),
                        # From 10^12: the randomised test, over a few squares.
                        (999999000001, 1000010000000)]:
        print(f"{first}..{last}: the summary agrees with {check(scan, first, last)} lines")
    print(f"stopped by SIGTERM: the summary agrees with {check_stopped(scan)} lines")
    # No interval closes: the extremes are null.
    _, err = run(scan, ["--from", "4", "--to", "4", "--summary=json"])
    empty = json.loads(err.splitlines()[-1])
    assert empty["intervals_closed"] == 0 and empty["largest_prime_count"] is None, empty


if __name__ == "__main__":
    main()
