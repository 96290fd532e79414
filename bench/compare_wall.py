#!/usr/bin/env python3
"""Whole-process wall time of commands measured side by side, in one run.

    compare_wall.py [--runs N] NAME=COMMAND NAME=COMMAND ...

Each round runs every command once, in the given order (after one warm-up
round), so a busy machine slows all of them alike. Prints, per command, the
median and the spread of the wall times and the peak RSS of the last run
(from /usr/bin/time -v), then the ratio of each median to the first one.
"""
import argparse
import re
import shlex
import statistics
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-v"] + shlex.split(command),
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = (time.perf_counter() - start) * 1000
    if proc.returncode != 0:
        sys.exit(f"failed ({proc.returncode}): {command}\n{proc.stderr}")
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return wall, int(rss.group(1)) // 1024 if rss else -1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    named = [c.split("=", 1) for c in args.commands]
    for _, command in named:  # warm-up: page cache, lazy binding
        run_once(command)
    walls = {name: [] for name, _ in named}
    rss = {}
    for _ in range(args.runs):
        for name, command in named:
            wall, peak = run_once(command)
            walls[name].append(wall)
            rss[name] = peak
    base = statistics.median(walls[named[0][0]])
    print(f"{'command':40} {'median ms':>10} {'min':>7} {'max':>7} {'RSS MB':>7} {'x first':>8}")
    for name, _ in named:
        w = walls[name]
        median = statistics.median(w)
        print(f"{name:40} {median:10.0f} {min(w):7.0f} {max(w):7.0f} {rss[name]:7d} {median / base:8.2f}")


if __name__ == "__main__":
    main()
