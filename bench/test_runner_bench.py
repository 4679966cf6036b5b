#!/usr/bin/env python3
"""`dcterm test` against bare runs of the same tests.

TESTS copies of a small test (a program run from source, keys and
expectations, an empty disk) are run by `dcterm test FOLDER --jobs 1`, and
the same tests as bare runs one after the other: `dcterm --test FILE --disk
DISK --program FILE.dcm --timeout 10`, the arguments the runner gives each
test's run, on one disk folder made beforehand, started by one shell. The two take turns, pinned
to the same cores; the ratio shown is the median of the ratios of the pairs.
What the runner adds is its own start, a fresh disk folder per test, the
child's set-up and the reading of its messages.

usage: bench/test_runner_bench.py [--build DIR] [--tests N] [--runs N] [--cpus LIST]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM = """        DATADEF
        FIELD   NUMERIC, 0, 5, 0 = "0"
top:    TEXT    0, 0, "Count"
        TEXT    6, 0, 1.1
        INKEY   0, 1, [KEY_ENTER, KEY_F4]
        IF      RESULT == KEY_F4 GOTO done
        SET     1.1 + "1"
        GOTO    top
done:   END
"""
TEST = """program count.dcm

expect-row 0 Count 0
ENTER
expect-row 0 Count 1
ENTER
expect-row 0 Count 2
F4
ENTER
"""


def seconds(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command[:4])}... ended with {done.returncode}: {done.stderr[-500:]}")
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--tests", type=int, default=40)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--cpus", default="2,3")
    args = parser.parse_args()
    os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
    dcterm = os.path.abspath(os.path.join(args.build, "src", "dcterm"))
    work = tempfile.mkdtemp(prefix="dcterm-test-runner-bench-")
    try:
        folder = os.path.join(work, "tests")
        os.makedirs(folder)
        with open(os.path.join(folder, "count.dcm"), "w") as f:
            f.write(PROGRAM)
        tests = []
        for i in range(args.tests):
            path = os.path.join(folder, f"count{i:03}.test")
            with open(path, "w") as f:
                f.write(TEST)
            tests.append(path)
        disk = os.path.join(work, "disk")
        os.makedirs(disk)
        program = os.path.join(folder, "count.dcm")

        def runner():
            return seconds([dcterm, "test", folder, "--jobs", "1"])

        # One shell starts the bare runs, as the runner starts its own: a
        # spawn from this interpreter would cost more than either.
        script = os.path.join(work, "bare.sh")
        with open(script, "w") as f:
            for t in tests:
                f.write(f"'{dcterm}' --test '{t}' --disk '{disk}' --program '{program}' --timeout 10 || exit 1\n")

        def bare():
            return seconds(["sh", script])

        runner(), bare()
        ours, theirs, ratios = [], [], []
        for i in range(args.runs):
            turns = [(runner, ours), (bare, theirs)]
            for run, into in (turns if i % 2 == 0 else reversed(turns)):
                into.append(run())
            ratios.append(ours[-1] / theirs[-1])
        print("| tests | dcterm test | bare runs | ratio | goal |")
        print("|---|---:|---:|---:|---:|")
        print(f"| {args.tests} | {statistics.median(ours) * 1e3:.1f} ms | {statistics.median(theirs) * 1e3:.1f} ms | "
              f"{statistics.median(ratios):.2f} | 1.2 |")
        base = os.environ.get("TMPDIR") or ("/dev/shm" if os.access("/dev/shm", os.W_OK | os.X_OK) else "/tmp")
        print(f"\nthe runner's temporary folders: {base}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
