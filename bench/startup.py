#!/usr/bin/env python3
"""Start-up: a headless run of the empty program against a static C main.

dcterm runs a MACRO of END alone under a script of one key (start, "End of
program", the key, shutdown, exit); the baseline is `int main(void) { return
0; }` compiled with `cc -O2 -static`. The two are spawned by turns (SPAWNS
each, after a warm-up), each spawn timed from posix_spawn to its wait, and
the ratio shown is the median of the ratios of the pairs. Also shown: the
minor page faults of one run of each (GNU time) and dcterm's text, data and
bss sizes.

usage: bench/startup.py [--build DIR] [--spawns N] [--cpus LIST]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wakeups import assemble  # noqa: E402


def spawn_seconds(argv):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, {}, file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
                                                          (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)])
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{argv[0]} ended with status {status}")
    return seconds


def minor_faults(argv):
    done = subprocess.run(["/usr/bin/time", "-f", "%R", *argv], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    return int(done.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--spawns", type=int, default=200)
    parser.add_argument("--cpus", default="2,3")
    args = parser.parse_args()
    os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
    work = tempfile.mkdtemp(prefix="dcterm-startup-")
    try:
        c_main = os.path.join(work, "main")
        with open(c_main + ".c", "w") as f:
            f.write("int main(void) { return 0; }\n")
        subprocess.run(["cc", "-O2", "-static", c_main + ".c", "-o", c_main], check=True)
        disk = os.path.join(work, "disk")
        assemble(os.path.join(args.build, "tools", "dctool"), disk, "END\n")
        script = os.path.join(work, "end.script")
        with open(script, "w") as f:
            f.write("ENTER\n")
        dcterm = [os.path.abspath(os.path.join(args.build, "src", "dcterm")), "--disk", disk, "--script", script]
        for _ in range(20):
            spawn_seconds(dcterm), spawn_seconds([c_main])
        ours, theirs, ratios = [], [], []
        for i in range(args.spawns):
            pair = [(dcterm, ours), ([c_main], theirs)]
            for argv, into in (pair if i % 2 == 0 else reversed(pair)):
                into.append(spawn_seconds(argv))
            ratios.append(ours[-1] / theirs[-1])
        print(f"| start-up | dcterm | static C main | ratio | goal |")
        print(f"|---|---:|---:|---:|---:|")
        print(f"| median of {args.spawns} spawns each | {statistics.median(ours) * 1e3:.3f} ms | "
              f"{statistics.median(theirs) * 1e3:.3f} ms | {statistics.median(ratios):.2f} | 1.3 |")
        print(f"| minor page faults | {minor_faults(dcterm)} | {minor_faults([c_main])} | | |")
        sizes = subprocess.run(["size", dcterm[0]], capture_output=True, text=True).stdout.splitlines()[1].split()
        print(f"\ndcterm: text {int(sizes[0]) / 1e6:.2f} MB, data {int(sizes[1]) / 1e3:.0f} KB, "
              f"bss {int(sizes[2]) / 1e3:.0f} KB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
