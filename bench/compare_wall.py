#!/usr/bin/env python3
"""Whole-process wall time of commands measured side by side, in one run.

    compare_wall.py [--runs N] NAME=COMMAND NAME=COMMAND ...

Each round runs every command once, in the given order (after one warm-up
round), so a busy machine slows all of them alike. Prints, per command, the
median and the spread of the wall times and the peak RSS of the last run
(from /usr/bin/time -v), then the ratio of each median to the first one.
`run_benchmarks.py` uses `compare()` for its side-by-side figures.
"""
import argparse
import os
import re
import shlex
import statistics
import subprocess
import sys
import time


def run_once(command, env=None):
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-v"] + shlex.split(command), env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = (time.perf_counter() - start) * 1000
    if proc.returncode != 0:
        raise RuntimeError(f"failed ({proc.returncode}): {command}\n{proc.stderr[-2000:]}")
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return wall, int(rss.group(1)) // 1024 if rss else -1


def compare(named, runs, env=None):
    """Runs [(name, command)] side by side; {name: (median ms, min, max, peak RSS MB)}."""
    for _, command in named:  # warm-up: page cache, lazy binding
        run_once(command, env)
    walls = {name: [] for name, _ in named}
    rss = {}
    for _ in range(runs):
        for name, command in named:
            wall, peak = run_once(command, env)
            walls[name].append(wall)
            rss[name] = peak
    return {name: (statistics.median(w), min(w), max(w), rss[name]) for name, w in walls.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    named = [c.split("=", 1) for c in args.commands]
    try:
        figures = compare(named, args.runs, dict(os.environ))
    except RuntimeError as error:
        sys.exit(str(error))
    base = figures[named[0][0]][0]
    print(f"{'command':40} {'median ms':>10} {'min':>7} {'max':>7} {'RSS MB':>7} {'x first':>8}")
    for name, _ in named:
        median, low, high, peak = figures[name]
        print(f"{name:40} {median:10.0f} {low:7.0f} {high:7.0f} {peak:7d} {median / base:8.2f}")


if __name__ == "__main__":
    main()
