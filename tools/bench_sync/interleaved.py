#!/usr/bin/env python3
"""Runs builds of brindo-bench-sync in turn (A B C, A B C, ...) so that a shared machine's
swings fall on all of them alike, and prints, for every timed part, each build's median and
range of wall and processor time, and of the yardstick.

  interleaved.py [--rounds N] [--args "ARGS"] NAME=EXE [NAME=EXE ...]

ARGS go to every run (say "--share 4000"); each run's output is kept in the folder named by
--keep, when given.
"""
import argparse
import re
import statistics
import subprocess
import sys
from pathlib import Path

PART = re.compile(r"^(.*?):\s+([\d.]+) s \(processor ([\d.]+) s\)")
YARDSTICK = re.compile(r"^yardstick: ([\d.]+) ms before, ([\d.]+) ms after")


def measure(exe, args):
    out = subprocess.run([exe, *args], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"{exe} failed ({out.returncode}):\n{out.stdout}{out.stderr}")
    parts = {}
    for line in out.stdout.splitlines():
        if m := PART.match(line):
            parts[m[1].strip()] = (float(m[2]), float(m[3]))
        elif m := YARDSTICK.match(line):
            parts["yardstick ms"] = ((float(m[1]) + float(m[2])) / 2, None)
    return parts, out.stdout


def spread(values):
    return f"{statistics.median(values):6.2f} ({min(values):.2f}-{max(values):.2f})"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--rounds", type=int, default=6)
    p.add_argument("--args", default="")
    p.add_argument("--keep")
    p.add_argument("builds", nargs="+")
    o = p.parse_args()
    builds = [b.split("=", 1) for b in o.builds]
    runs = {name: [] for name, _ in builds}
    for r in range(o.rounds):
        for name, exe in builds:
            parts, text = measure(exe, o.args.split())
            runs[name].append(parts)
            if o.keep:
                Path(o.keep).mkdir(parents=True, exist_ok=True)
                Path(o.keep, f"{name}-{r}.txt").write_text(text)
            print(f"round {r + 1} {name}: " + ", ".join(
                f"{k} {w:.2f}" + (f"/{c:.2f}" if c is not None else "")
                for k, (w, c) in parts.items()), flush=True)
    print(f"\n{o.rounds} rounds, args '{o.args}'; median (range), seconds; wall / processor")
    for part in runs[builds[0][0]][0]:
        print(f"\n{part}")
        for name, _ in builds:
            walls = [run[part][0] for run in runs[name]]
            cpus = [run[part][1] for run in runs[name] if run[part][1] is not None]
            line = f"  {name:10} wall {spread(walls)}"
            if cpus:
                line += f"   processor {spread(cpus)}"
            print(line)


if __name__ == "__main__":
    main()
