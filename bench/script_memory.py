#!/usr/bin/env python3
"""The memory of a parsed script: a replay of 100,000 keys.

A headless run of a program that waits for a key again and again takes a
script of KEYS key lines; the same program with a script of one key is the
baseline. Shown: both peak resident sizes (GNU time's %M), the bytes per script
line their difference makes (the goal is at most 80), and the same for a
build of an older commit when --baseline-build is given (both builds linked
the same way, static or not).

usage: bench/script_memory.py [--build DIR] [--baseline-build DIR] [--keys N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

if not os.path.exists("/usr/bin/time"):
    sys.exit("GNU time (/usr/bin/time) is needed")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wakeups import assemble, peak_resident_kb  # noqa: E402

PROGRAM = 'again: INKEY 0, 1, [KEY_F4]\nGOTO again\n'


def peaks(build, work, keys):
    dcterm = os.path.join(build, "src", "dcterm")
    disk = os.path.join(work, "disk-" + os.path.basename(os.path.normpath(build)))
    assemble(os.path.join(build, "tools", "dctool"), disk, PROGRAM)
    result = []
    for count in (keys, 1):
        script = os.path.join(work, f"keys{count}")
        with open(script, "w") as f:
            f.write("F4\n" * count)
        # The run ends when the script has nothing more for the next wait.
        result.append(min(peak_resident_kb([dcterm, "--disk", disk, "--script", script]) for _ in range(3)))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline-build", default=None)
    parser.add_argument("--keys", type=int, default=100000)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dcterm-script-memory-")
    try:
        print(f"| build | {args.keys:,} keys, peak | one key, peak | bytes per line | goal |")
        print("|---|---:|---:|---:|---:|")
        for name, build in (("this", args.build), ("baseline", args.baseline_build)):
            if build is None:
                continue
            many, one = peaks(build, work, args.keys)
            per_line = (many - one) * 1024 / args.keys
            print(f"| {name} | {many / 1024:.2f} MB | {one / 1024:.2f} MB | {per_line:.0f} | 80, and under 12 MB |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
