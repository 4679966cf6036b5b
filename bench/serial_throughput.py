#!/usr/bin/env python3
"""Throughput of SEND and RECEIVE through a pseudo-terminal pair.

Each direction is timed three ways in the same run, on the same file:
  cat     cat FILE into one end of a raw pseudo-terminal pair, cat out of the
          other end into a file (the yardstick);
  dcterm  SEND: dcterm --serial pty sends FILE, dctool receive takes it;
          RECEIVE: dctool send sends FILE, dcterm's RECEIVE takes it.
A dcterm time runs from the start of both processes to the end of both, so it
includes starting them, the checksum, writing the received file in place
(with its fsync) and ending. The two take turns, run by run, so that a busy
machine weighs on both alike; the best and the median run are shown, and the
throughput ratio is cat's time over dcterm's (at least 0.5 is the goal).

usage: bench/serial_throughput.py [--build DIR] [--megabytes N] [--runs N] [--dir DIR]
"""
import argparse
import os
import pty
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import tty


def make_file(path, megabytes):
    """Record lines as a capture program writes them: printable text, CR LF."""
    line = b"4006381333931;Article name;   12;  4.99;20240307\r\n"
    with open(path, "wb") as out:
        out.write(line * (megabytes * 1_000_000 // len(line)))


def cat_copy(source, target, from_master):
    """Seconds for cat | pseudo-terminal | cat, in one direction."""
    master, slave = pty.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    write_end, read_end = (master, slave) if from_master else (slave, master)
    size = os.path.getsize(source)
    with open(target, "wb") as out:
        start = time.monotonic()
        reader = subprocess.Popen(["cat"], stdin=read_end, stdout=out, stderr=subprocess.DEVNULL)
        writer = subprocess.Popen(["cat", source], stdout=write_end)
        writer.wait()
        while os.path.getsize(target) < size and reader.poll() is None:
            time.sleep(0.0002)
        elapsed = time.monotonic() - start
        reader.kill()
        reader.wait()
    os.close(master)
    os.close(slave)
    if os.path.getsize(target) != size:
        sys.exit("cat lost bytes")
    return elapsed


def assemble(dctool, source, directory):
    path = os.path.join(directory, "program.src")
    with open(path, "w") as f:
        f.write(source)
    subprocess.run([dctool, "asm", path, "-o", os.path.join(directory, "MACRO")], check=True)


def dcterm_transfer(build, work, source, send):
    """Seconds for one dcterm transfer with dctool on the other end."""
    dcterm = os.path.join(build, "src", "dcterm")
    dctool = os.path.join(build, "tools", "dctool")
    disk = os.path.join(work, "disk")
    shutil.rmtree(disk, ignore_errors=True)
    os.makedirs(disk)
    assemble(dctool, 'SEND "DATA"\nEND\n' if send else 'RECEIVE "ART"\nEND\n', disk)
    if send:
        shutil.copy(source, os.path.join(disk, "DATA"))
    script = os.path.join(work, "script")
    with open(script, "w") as f:
        f.write("ENTER\n")
    target = os.path.join(work, "received")
    if os.path.exists(target):
        os.unlink(target)
    start = time.monotonic()
    terminal = subprocess.Popen([dcterm, "--disk", disk, "--script", script, "--serial", "pty"],
                                stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
    line = terminal.stderr.readline().decode().split()[-1]
    if send:
        host = subprocess.run([dctool, "receive", target, "--line", line, "--timeout", "30"],
                              stderr=subprocess.PIPE)
    else:
        host = subprocess.run([dctool, "send", source, "--line", line], stderr=subprocess.PIPE)
    terminal.wait()
    elapsed = time.monotonic() - start
    received = target if send else os.path.join(disk, "ART")
    if host.returncode != 0 or terminal.returncode != 0:
        sys.exit(f"transfer failed on {line}: dctool {host.returncode}, dcterm {terminal.returncode}\n"
                 + host.stderr.decode() + terminal.stderr.read().decode())
    with open(received, "rb") as a, open(source, "rb") as b:
        if a.read() != b.read():
            sys.exit("the received file differs")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--megabytes", type=int, default=10)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None, help="working directory (default: a new one under /tmp)")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dcterm-bench-", dir=args.dir)
    try:
        source = os.path.join(work, "file")
        make_file(source, args.megabytes)
        size = os.path.getsize(source)
        rows = [
            ("SEND (terminal to host)", True),
            ("RECEIVE (host to terminal)", False),
        ]
        print(f"{size} bytes, {args.runs} runs each, cat and dcterm taking turns; working directory {work}")
        print("| direction | cat: best, median | dcterm + dctool: best, median | throughput ratio: best, median |")
        print("|---|---|---|---|")
        for name, send in rows:
            cat, ours = [], []
            for _ in range(args.runs):
                cat.append(cat_copy(source, os.path.join(work, "copy"), send))
                ours.append(dcterm_transfer(args.build, work, source, send))
            best_cat, best_ours = min(cat), min(ours)
            median_cat, median_ours = statistics.median(cat), statistics.median(ours)
            print(f"| {name} | {best_cat * 1000:.0f} ms, {median_cat * 1000:.0f} ms "
                  f"| {best_ours * 1000:.0f} ms, {median_ours * 1000:.0f} ms "
                  f"| {best_cat / best_ours:.2f}, {median_cat / median_ours:.2f} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
