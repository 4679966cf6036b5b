#!/usr/bin/env python3
"""Heap allocations per key of the interactive window, in tmux, under valgrind.

A program takes a quantity typed into an INPUT, again and again, and shows
how many it took. Each case runs
the window twice under valgrind, once ended before any key and once after
KEYS rounds of keys, pressed one at a time, each once the window has shown
the one before, and divides the difference of valgrind's allocation
totals by the keys pressed, so that start-up and first-time growth cancel
out:
  typing          "1", "2", ENTER into the INPUT;
  unbound keys    the same with F7 (no terminal key: a status message) between
                  the digits.
Shown per case: allocations per key beside the baseline, a build of the code
before the window kept its buffers (--baseline-build, for example of commit
704fa98^ in a worktree; without it the figures this benchmark measured on
that code are shown, marked "recorded"), and the goal of 0.

valgrind counts only the allocations of a dynamically linked program:
configure the build with -DDCTERM_STATIC=OFF.

usage: bench/window_allocations.py [--build DIR] [--baseline-build DIR] [--keys N]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wakeups import Tmux, assemble  # noqa: E402

PROGRAM = """        DATADEF
        FIELD   NUMERIC, 0, 5, 0 = "0"
        FIELD   NUMERIC, 0, 5, 0 = "0"
        TEXT    0, 0, "Count"
again:  TEXT    6, 0, 1.1
        INPUT   0, 1, KEYPAD, 1.2
        SET     1.1 + "1"
        GOTO    again
"""

# Allocations per key this benchmark measured on 704fa98^, before the window
# kept its buffers (100 rounds).
RECORDED_BASELINES = {"typing": 0.02, "unbound keys": 46.27}
CASES = (("typing", ["1", "2", "Enter"]), ("unbound keys", ["1", "F7", "2", "Enter"]))


def shows_count(tmux, count):
    return re.search(rf"Count +{count}(?!\d)", tmux.run("capture-pane", "-p")) is not None


def allocations(build, work, keys_per_round, rounds):
    """valgrind's allocation total for a window run of `rounds` rounds of keys."""
    dcterm = os.path.join(build, "src", "dcterm")
    disk = os.path.join(work, "disk")
    shutil.rmtree(disk, ignore_errors=True)
    assemble(os.path.join(build, "tools", "dctool"), disk, PROGRAM)
    log = os.path.join(work, "valgrind.log")
    tmux = Tmux(work)
    try:
        # valgrind runs the program in its own process: the pane's.
        pid = tmux.start(f"valgrind --log-file={log} {dcterm} --disk {disk} 2>/dev/null")
        deadline = time.monotonic() + 60
        while not shows_count(tmux, 0):
            if time.monotonic() > deadline:
                sys.exit("the window did not come up under valgrind")
            time.sleep(0.2)
        # One key at a time, each once the window has shown the one before.
        for done in range(1, rounds + 1):
            for key in keys_per_round:
                before = tmux.run("capture-pane", "-p")
                tmux.run("send-keys", key)
                while tmux.run("capture-pane", "-p") == before:
                    if time.monotonic() > deadline + 60 * rounds:
                        sys.exit(f"the window did not take {key} in round {done}")
                    time.sleep(0.005)
            if not shows_count(tmux, done):
                sys.exit(f"the window did not count round {done}")
        os.kill(pid, signal.SIGTERM)
        for _ in range(600):
            if os.path.exists(log) and "total heap usage" in open(log).read():
                break
            time.sleep(0.1)
    finally:
        tmux.stop()
    usage = re.search(r"total heap usage: ([\d,]+) allocs", open(log).read())
    if usage is None:
        sys.exit("valgrind gave no heap summary")
    return int(usage.group(1).replace(",", ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline-build", default=None, help="a build of the code to compare with")
    parser.add_argument("--keys", type=int, default=200, help="rounds of keys per case")
    args = parser.parse_args()
    for tool in ("tmux", "valgrind"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed")
    work = tempfile.mkdtemp(prefix="dcterm-window-allocations-")

    def per_key(build, keys):
        none = allocations(build, work, keys, 0)
        return (allocations(build, work, keys, args.keys) - none) / (args.keys * len(keys))

    try:
        print("| keys | allocations per key | baseline | goal |")
        print("|---|---:|---:|---:|")
        for name, keys in CASES:
            ours = per_key(args.build, keys)
            if args.baseline_build:
                baseline = f"{per_key(args.baseline_build, keys):.2f}"
            else:
                baseline = f"{RECORDED_BASELINES[name]:.2f} (recorded)"
            print(f"| {name} | {ours:.2f} | {baseline} | 0 |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
