#!/usr/bin/env python3
"""Heap allocations per command of headless runs as users start them, under valgrind.

A program loops over every kind of command (file commands, transfers and
waits included; the loop of tests/alloc). Each case runs it twice under
valgrind, for PASSES and for 2 * PASSES passes of the loop, and divides the
difference of valgrind's allocation totals by the commands of the extra
passes, so that start-up and first-time growth cancel out (both parse the
script of the longer run):
  headless              dcterm --script, the failure report and the stop signals;
  limits                the same with --max-commands and --timeout;
  test runner's run     dcterm --test FILE --timeout 600, as `dcterm test` starts it.
Shown per case: allocations per command beside the baseline, a build of an
older commit (--baseline-build; without it the figures this benchmark
measured on f109753 are shown, marked "recorded"), and the goal of 0.

valgrind counts only the allocations of a dynamically linked program:
configure both builds with -DDCTERM_STATIC=OFF.

usage: bench/run_allocations.py [--build DIR] [--baseline-build DIR] [--passes N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAM = """        DATADEF
        FIELD   ALPHA, FORMAT_PAD, 4
        FIELD   NUMERIC, FORMAT_PAD, 5, 0 = "0"
        FIELD   CONST, 0, ";"
        DATADEF
        FIELD   NUMERIC, 0, 5, 0 = "0"
top:    CLEAR
        TEXT    0, 0, "Pass"
        TEXT    5, 0, 2.1, INVERSE
        TEXT    12, 7, KEY_F4
        INPUT   0, 1, KEYPAD, 1.1, [KEY_F4]
        INPUT   0, 2, SCANNER, 1.1
        INKEY   15, 7, [KEY_ENTER]
        MENU    0, 3, 1, ["One", "Two"]
        WAITKEY
        BEEP
        NOP
        SET     2.1 + "1"
        FILTER  1.1, "0123456789", KEEP
        PUTDATA 1
        STOREDATA 1
        STORE   "RECS", 1, "1"
        LOAD    "RECS", 1, "1"
        LOOKUPV 1.1, "RECS", 1.1
        FIND    "ZZZZ", "RECS", 1.1
        IF      FILE "RECS" GOTO sending
sending: SEND   "DATA"
        CONFIG  CONFIG_STATUS_TEXT, "x"
        RECEIVE "ART"
        DELETE  "DATA"
        IF      2.1 < "{passes}" GOTO top
        END
"""
COMMANDS_PER_PASS = 26
PASS_EVENTS = "type 12\nENTER\nscan 4006381333931\nENTER\nENTER\nENTER\nhost AB\\x02131\\x02\n"

# Allocations per command this benchmark measured on f109753 (10 passes).
RECORDED_BASELINES = {"headless": 0.85, "limits": 0.85, "test runner's run": 0.85}


def prepare(build, work, passes, script_passes):
    folder = os.path.join(work, f"run{passes}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "disk"))
    source = os.path.join(folder, "every.dcm")
    open(source, "w").write(PROGRAM.format(passes=passes))
    subprocess.run([os.path.join(build, "tools", "dctool"), "asm", source, "-o",
                    os.path.join(folder, "disk", "MACRO")], check=True)
    # Both runs parse the same script, so that its events cancel out too;
    # the shorter run leaves the rest unread.
    script = PASS_EVENTS * script_passes + "ENTER\n"
    open(os.path.join(folder, "every.script"), "w").write(script)
    open(os.path.join(folder, "every.test"), "w").write(script)
    return folder


def allocations(build, work, passes, script_passes, case):
    folder = prepare(build, work, passes, script_passes)
    disk = os.path.join(folder, "disk")
    arguments = {
        "headless": ["--disk", disk, "--script", os.path.join(folder, "every.script")],
        "limits": ["--disk", disk, "--script", os.path.join(folder, "every.script"), "--max-commands", "100000000",
                   "--timeout", "600"],
        "test runner's run": ["--test", os.path.join(folder, "every.test"), "--disk", disk, "--timeout", "600"],
    }[case]
    done = subprocess.run(["valgrind", os.path.join(build, "src", "dcterm"), *arguments], capture_output=True,
                          text=True, cwd=folder)
    usage = re.search(r"total heap usage: ([\d,]+) allocs", done.stderr)
    if usage is None:
        sys.exit(f"valgrind gave no heap summary for {case}:\n{done.stderr[-2000:]}")
    if done.returncode != 0:
        sys.exit(f"{case} ended with {done.returncode}:\n{done.stderr[-2000:]}")
    return int(usage.group(1).replace(",", ""))


def per_command(build, work, passes, case):
    return (allocations(build, work, 2 * passes, 2 * passes, case) - allocations(build, work, passes, 2 * passes, case)) / (
        passes * COMMANDS_PER_PASS)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline-build", default=None, help="a build of the code to compare with")
    parser.add_argument("--passes", type=int, default=20)
    args = parser.parse_args()
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed")
    work = tempfile.mkdtemp(prefix="dcterm-run-allocations-")
    try:
        print("| run | allocations per command | baseline | goal |")
        print("|---|---:|---:|---:|")
        for case in RECORDED_BASELINES:
            ours = per_command(args.build, work, args.passes, case)
            if args.baseline_build:
                baseline = f"{per_command(args.baseline_build, work, args.passes, case):.2f}"
            else:
                baseline = f"{RECORDED_BASELINES[case]:.2f} (recorded)"
            print(f"| {case} | {ours:.2f} | {baseline} | 0 |", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
