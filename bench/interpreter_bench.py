#!/usr/bin/env python3
"""The interpreter's cost per command, beside the runtime of an older commit.

A loop of 4 SET, an IF and a GOTO runs ITERATIONS times and ends at END; the
script gives the key after "End of program". Each figure is nanoseconds per
command: a run of ITERATIONS loops less a run of one loop (start-up cancels
out), divided by the commands between them. Every case runs by turns with
its baseline, both pinned to the same cores (taskset), and the ratio shown is
the median of the ratios of the pairs:
  plain               headless, no option that observes commands, against the
                      runtime of --baseline-commit (1486ea5: before the
                      observers), built beside this build with its build type;
  --max-commands      a limit the loop never reaches, against the same baseline;
  --timeout           a wall-clock limit it never reaches, against the same;
  --trace /dev/null   the trace of every command thrown away, against the plain
                      run of this build;
  --trace FILE        the trace written to a file on the temporary folder's
                      file system, against the same.
Then instructions per command under callgrind (the same difference of two
runs), for this build and the baseline.

usage: bench/interpreter_bench.py [--build DIR] [--baseline-build DIR] [--baseline-commit C]
                                  [--iterations N] [--runs N] [--cpus LIST] [--no-callgrind]
                                  [--cases NAME,...]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMMANDS_PER_LOOP = 6

PROGRAM = """        DATADEF
        FIELD   NUMERIC, 0, 9, 0 = "0"
        FIELD   NUMERIC, 0, 9, 0 = "0"
        FIELD   NUMERIC, 0, 9, 0 = "0"
        FIELD   NUMERIC, 0, 9, 0 = "0"
loop:   SET     1.1 + "1"
        SET     1.2 + "1"
        SET     1.3 + "2"
        SET     1.4 + "3"
        IF      1.1 == "{iterations}" GOTO done
        GOTO    loop
done:   END
"""


def build_type(build):
    cache = open(os.path.join(build, "CMakeCache.txt")).read()
    found = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M)
    return found.group(1) if found and found.group(1) else "RelWithDebInfo"


def build_baseline(commit, folder, kind):
    """dcterm and dctool of commit, built in folder (kept there for the next run)."""
    if os.path.exists(os.path.join(folder, "build", "src", "dcterm")):
        return os.path.join(folder, "build")
    source = os.path.join(folder, "source")
    if not os.path.exists(source):
        subprocess.run(["git", "-C", REPO, "worktree", "add", "--detach", source, commit], check=True,
                       stdout=subprocess.DEVNULL)
    build = os.path.join(folder, "build")
    subprocess.run(["cmake", "-S", source, "-B", build, f"-DCMAKE_BUILD_TYPE={kind}", "-DDCTERM_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j4", "--target", "dcterm", "dctool"], check=True,
                   stdout=subprocess.DEVNULL)
    return build


def forget_baseline_source(folder):
    source = os.path.join(folder, "source")
    if os.path.exists(source):
        subprocess.run(["git", "-C", REPO, "worktree", "remove", "--force", source], check=False)


class Runner:
    """One build's dcterm on disks holding the loop of a few lengths."""

    def __init__(self, build, work, name, cpus):
        self.dcterm = os.path.join(build, "src", "dcterm")
        self.cpus = cpus
        self.disks = {}
        self.work = os.path.join(work, name)
        os.makedirs(self.work)
        self.script = os.path.join(self.work, "end.script")
        open(self.script, "w").write("ENTER\n")
        self.dctool = os.path.join(build, "tools", "dctool")

    def disk(self, iterations):
        if iterations not in self.disks:
            disk = os.path.join(self.work, f"disk{iterations}")
            os.makedirs(disk)
            source = os.path.join(self.work, f"loop{iterations}.dcm")
            open(source, "w").write(PROGRAM.format(iterations=iterations))
            subprocess.run([self.dctool, "asm", source, "-o", os.path.join(disk, "MACRO")], check=True)
            self.disks[iterations] = disk
        return self.disks[iterations]

    def command(self, iterations, options):
        return [self.dcterm, "--disk", self.disk(iterations), "--script", self.script, *options]

    def seconds(self, iterations, options):
        command = ["taskset", "-c", self.cpus, *self.command(iterations, options)]
        start = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} ended with {done.returncode}: {done.stderr.decode().strip()}")
        return seconds

    def instructions(self, iterations, options):
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               *self.command(iterations, options)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        found = re.search(r"Collected : (\d+)", done.stderr)
        if found is None:
            sys.exit("callgrind gave no count:\n" + done.stderr)
        return int(found.group(1))


def per_command(runner, iterations, options, measure):
    return (measure(runner, iterations, options) - measure(runner, 1, options)) / (
        (iterations - 1) * COMMANDS_PER_LOOP)


def side_by_side(ours, ours_options, base, base_options, iterations, runs):
    """Nanoseconds per command of both, and the median of the pairwise ratios."""
    mine, theirs, ratios = [], [], []
    for run in range(runs):
        pair = [(ours, ours_options, mine), (base, base_options, theirs)]
        if run % 2:
            pair.reverse()
        for runner, options, into in pair:
            into.append(per_command(runner, iterations, options, Runner.seconds) * 1e9)
        ratios.append(mine[-1] / theirs[-1])
    return statistics.median(mine), statistics.median(theirs), statistics.median(ratios)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--baseline-build", default=None,
                        help="folder for the baseline's worktree and build (kept); default: a temporary one")
    parser.add_argument("--baseline-commit", default="1486ea5")
    parser.add_argument("--iterations", type=int, default=500000)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--cpus", default="2,3")
    parser.add_argument("--no-callgrind", action="store_true")
    parser.add_argument("--cases", default=None, help="the names of the cases to run, comma-separated")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dcterm-interpreter-bench-")
    baseline_folder = args.baseline_build or os.path.join(work, "baseline")
    try:
        base_build = build_baseline(args.baseline_commit, baseline_folder, build_type(args.build))
        ours = Runner(args.build, work, "ours", args.cpus)
        base = Runner(base_build, work, "base", args.cpus)
        trace_file = os.path.join(work, "trace.log")
        cases = [
            ("plain", ours, [], base, [], f"{args.baseline_commit} plain", 1.05),
            ("--max-commands", ours, ["--max-commands", "4000000000"], base, [], f"{args.baseline_commit} plain", 1.15),
            ("--timeout", ours, ["--timeout", "3600"], base, [], f"{args.baseline_commit} plain", 1.15),
            ("--trace /dev/null", ours, ["--trace", "/dev/null"], ours, [], "plain", 3),
            ("--trace FILE", ours, ["--trace", trace_file], ours, [], "plain", 4),
        ]
        print(f"{args.iterations * COMMANDS_PER_LOOP:,} commands a run, {args.runs} pairs, cores {args.cpus}")
        print("| case | ns per command | baseline | ns per command | ratio | goal |")
        print("|---|---:|---|---:|---:|---:|")
        for name, runner, options, baseline, base_options, base_name, goal in cases:
            if args.cases and name not in args.cases.split(","):
                continue
            iterations = args.iterations if "--trace" not in options else max(2, args.iterations // 10)
            mine, theirs, ratio = side_by_side(runner, options, baseline, base_options, iterations, args.runs)
            print(f"| {name} | {mine:.1f} | {base_name} | {theirs:.1f} | {ratio:.2f} | {goal} |", flush=True)
        if not args.no_callgrind and shutil.which("valgrind"):
            count = 20000
            mine = per_command(ours, count, [], Runner.instructions)
            theirs = per_command(base, count, [], Runner.instructions)
            print(f"instructions per command (callgrind): {mine:.0f}, {args.baseline_commit} {theirs:.0f}, "
                  f"ratio {mine / theirs:.2f}")
            mine = per_command(ours, count, ["--max-commands", "4000000000"], Runner.instructions)
            print(f"instructions per command with --max-commands: {mine:.0f}, ratio {mine / theirs:.2f}")
    finally:
        if args.baseline_build is None:
            forget_baseline_source(baseline_folder)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
