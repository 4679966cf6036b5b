#!/usr/bin/env python3
"""Throughput of SEND and RECEIVE through a pseudo-terminal pair.

Each direction is timed two ways in the same run, on the same file:
  cat     cat FILE into one end of a raw pseudo-terminal pair, cat out of the
          other end into a file (the yardstick);
  dcterm  SEND: dcterm --serial pty sends FILE, dctool receive takes it;
          RECEIVE: dctool send sends FILE, dcterm's RECEIVE takes it.
A dcterm time runs from the start of both processes to the end of both, so it
includes starting them, the checksum, writing the received file in place
(with its fsync) and ending. The two ways take turns, run by run, so that a
busy machine weighs on both alike. Shown are the median and the best wall
time, the throughput ratio (cat's time over dcterm's; the goal is at least
0.8), and the median processor time (user and system) of each end.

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


def processor_ms(usage):
    return (usage.ru_utime + usage.ru_stime) * 1000


def cat_copy(source, target, from_master):
    """(seconds, writer ms, reader ms) for cat | pseudo-terminal | cat."""
    master, slave = pty.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    write_end, read_end = (master, slave) if from_master else (slave, master)
    size = os.path.getsize(source)
    with open(target, "wb") as out:
        start = time.monotonic()
        reader = subprocess.Popen(["cat"], stdin=read_end, stdout=out, stderr=subprocess.DEVNULL)
        writer = subprocess.Popen(["cat", source], stdout=write_end)
        _, _, writer_usage = os.wait4(writer.pid, 0)
        while os.path.getsize(target) < size and reader.poll() is None:
            time.sleep(0.0002)
        elapsed = time.monotonic() - start
        reader.kill()
        _, _, reader_usage = os.wait4(reader.pid, 0)
    os.close(master)
    os.close(slave)
    if os.path.getsize(target) != size:
        sys.exit("cat lost bytes")
    return elapsed, processor_ms(writer_usage), processor_ms(reader_usage)


def prepare_disk(dctool, disk, source, send):
    shutil.rmtree(disk, ignore_errors=True)
    os.makedirs(disk)
    program = os.path.join(disk, "program.src")
    with open(program, "w") as f:
        f.write('SEND "DATA"\nEND\n' if send else 'RECEIVE "ART"\nEND\n')
    subprocess.run([dctool, "asm", program, "-o", os.path.join(disk, "MACRO")], check=True)
    os.unlink(program)
    if send:
        shutil.copy(source, os.path.join(disk, "DATA"))


def dcterm_transfer(build, work, source, send):
    """(seconds, sender ms, receiver ms) for one transfer of dcterm and dctool."""
    dcterm = os.path.join(build, "src", "dcterm")
    dctool = os.path.join(build, "tools", "dctool")
    disk = os.path.join(work, "disk")
    prepare_disk(dctool, disk, source, send)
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
    arguments = ["receive", target, "--line", line, "--timeout", "30"] if send else ["send", source, "--line", line]
    host = subprocess.Popen([dctool] + arguments, stderr=subprocess.PIPE)
    _, host_status, host_usage = os.wait4(host.pid, 0)
    _, terminal_status, terminal_usage = os.wait4(terminal.pid, 0)
    elapsed = time.monotonic() - start
    if host_status != 0 or terminal_status != 0:
        sys.exit(f"transfer failed on {line}: dctool {host_status}, dcterm {terminal_status}\n"
                 + host.stderr.read().decode() + terminal.stderr.read().decode())
    received = target if send else os.path.join(disk, "ART")
    with open(received, "rb") as a, open(source, "rb") as b:
        if a.read() != b.read():
            sys.exit("the received file differs")
    sender, receiver = (terminal_usage, host_usage) if send else (host_usage, terminal_usage)
    return elapsed, processor_ms(sender), processor_ms(receiver)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--megabytes", type=int, default=10)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--dir", default=None, help="working directory (default: a new one under /tmp)")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dcterm-bench-", dir=args.dir)
    try:
        source = os.path.join(work, "file")
        make_file(source, args.megabytes)
        size = os.path.getsize(source)
        print(f"{size} bytes, {args.runs} runs each way, working directory {work}\n")
        print("| direction | cat: median, best | dcterm + dctool: median, best | ratio: median, best "
              "| processor, cat: sender, receiver | processor, dcterm + dctool: sender, receiver |")
        print("|---|---|---|---|---|---|")
        for name, send in (("SEND (terminal to host)", True), ("RECEIVE (host to terminal)", False)):
            cat, ours = [], []
            for _ in range(args.runs):
                cat.append(cat_copy(source, os.path.join(work, "copy"), send))
                ours.append(dcterm_transfer(args.build, work, source, send))
            cat_times, our_times = [c[0] for c in cat], [o[0] for o in ours]
            median_cat, median_ours = statistics.median(cat_times), statistics.median(our_times)
            best_cat, best_ours = min(cat_times), min(our_times)
            cpu = lambda runs, i: statistics.median(r[i] for r in runs)
            print(f"| {name} | {median_cat * 1000:.0f} ms, {best_cat * 1000:.0f} ms "
                  f"| {median_ours * 1000:.0f} ms, {best_ours * 1000:.0f} ms "
                  f"| {median_cat / median_ours:.2f}, {best_cat / best_ours:.2f} "
                  f"| {cpu(cat, 1):.0f} ms, {cpu(cat, 2):.0f} ms | {cpu(ours, 1):.0f} ms, {cpu(ours, 2):.0f} ms |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
