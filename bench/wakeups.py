#!/usr/bin/env python3
"""Wake-ups of a waiting dcterm, against a blocked cat.

A process that waits well sleeps until something comes: each wake-up is a
voluntary context switch (/proc/PID/status). Each case lets the process
settle, then counts its voluntary context switches over a quiet spell:
  cat                   cat reading from a pseudo-terminal nobody writes to (the yardstick);
  key wait, interactive the sample program's menu in a tmux window;
  ... running clock     the same with --clock-from, whose time the status line shows each second;
  RECEIVE, interactive  a RECEIVE on a pseudo-terminal line nobody writes to, in a tmux window;
  RECEIVE, headless     the same under --script, whose next event (F4) waits for the line to settle;
  key wait, web         the menu under --web with a page's WebSocket open on it (both of dcterm's
                        threads counted), and the same with --clock-from (the page runs the clock on).
Shown per case: wake-ups per second beside cat's, and the difference (the
goal is at most 1 a second).

Then a headless run's peak memory (GNU time's %M) for a program that waits for a
key 100,000 times, beside the same script given to a program that ends after
one wait (the parsed script alone); the goal is a ratio of 1.

usage: bench/wakeups.py [--build DIR] [--seconds N]
"""
import argparse
import base64
import os
import pty
import shutil
import socket
import subprocess
import sys
import tempfile
import time


def voluntary_switches(pid):
    """Voluntary context switches of every thread of the process."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def rate(pid, seconds):
    before = voluntary_switches(pid)
    time.sleep(seconds)
    return (voluntary_switches(pid) - before) / seconds


def assemble(dctool, disk, source):
    os.makedirs(disk, exist_ok=True)
    program = os.path.join(disk, "program.src")
    with open(program, "w") as f:
        f.write(source)
    subprocess.run([dctool, "asm", program, "-o", os.path.join(disk, "MACRO")], check=True)
    os.unlink(program)


def descendant_named(root, name):
    """The first process below root (tmux's pane shell) whose command is name."""
    for _ in range(100):
        out = subprocess.run(["pgrep", "-x", name], capture_output=True, text=True).stdout.split()
        for pid in out:
            p = int(pid)
            with open(f"/proc/{p}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == root:
                return p
        time.sleep(0.05)
    sys.exit(f"no {name} below {root}")


class Tmux:
    def __init__(self, work):
        self.socket = os.path.join(work, "tmux")

    def run(self, *args, **kw):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args], check=True,
                              capture_output=True, text=True, **kw).stdout

    def start(self, command):
        self.run("new-session", "-d", "-x", "80", "-y", "24", "exec " + command)
        return int(self.run("display-message", "-p", "#{pane_pid}").strip())

    def stop(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)


def case_cat(seconds):
    master, slave = pty.openpty()
    cat = subprocess.Popen(["cat"], stdin=slave, stdout=subprocess.DEVNULL)
    time.sleep(0.5)
    r = rate(cat.pid, seconds)
    cat.kill()
    cat.wait()
    os.close(master)
    os.close(slave)
    return r


def case_interactive(build, work, seconds, source, options=""):
    dcterm = os.path.join(build, "src", "dcterm")
    disk = os.path.join(work, "disk-interactive")
    shutil.rmtree(disk, ignore_errors=True)
    assemble(os.path.join(build, "tools", "dctool"), disk, source)
    tmux = Tmux(work)
    try:
        pid = tmux.start(f"{dcterm} --disk {disk} --serial pty {options} 2>/dev/null")
        time.sleep(1.0)
        return rate(pid, seconds)
    finally:
        tmux.stop()


def case_headless_receive(build, work, seconds):
    dcterm = os.path.join(build, "src", "dcterm")
    disk = os.path.join(work, "disk-headless")
    shutil.rmtree(disk, ignore_errors=True)
    assemble(os.path.join(build, "tools", "dctool"), disk, 'RECEIVE "ART"\nEND\n')
    script = os.path.join(work, "script")
    with open(script, "w") as f:
        f.write("F4\n")
    terminal = subprocess.Popen([dcterm, "--disk", disk, "--script", script, "--serial", "pty"],
                                stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
    terminal.stderr.readline()
    time.sleep(0.2)
    # The line settles after 3 s of quiet and the script's F4 ends the reception;
    # the spell measured lies inside the quiet.
    r = rate(terminal.pid, min(seconds, 2.5))
    terminal.wait(timeout=30)
    return r


def case_web(build, work, seconds, source, options=()):
    """dcterm --web with one WebSocket open, as a watching page keeps it."""
    dcterm = os.path.join(build, "src", "dcterm")
    disk = os.path.join(work, "disk-web")
    shutil.rmtree(disk, ignore_errors=True)
    assemble(os.path.join(build, "tools", "dctool"), disk, source)
    terminal = subprocess.Popen([dcterm, "--web", "0", "--disk", disk, *options], stderr=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, text=True)
    try:
        line = terminal.stderr.readline()
        port = int(line.rsplit(":", 1)[1].strip(" /\n"))
        page = socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        page.sendall((f"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nOrigin: http://127.0.0.1:{port}\r\n"
                      f"Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                      f"Sec-WebSocket-Key: {key}\r\n\r\n").encode())
        if not page.recv(4096).startswith(b"HTTP/1.1 101"):
            sys.exit("the web front end refused the WebSocket")
        time.sleep(1.0)
        r = rate(terminal.pid, seconds)
        page.close()
        return r
    finally:
        terminal.kill()
        terminal.wait()


def peak_resident_kb(command):
    """Peak resident set of a finished run, in KiB, as GNU time reports it: a
    child forked from this interpreter would count the interpreter's pages."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1])


def case_memory(build, work, waits=100000):
    """Peak memory of a program waiting for a key `waits` times, beside one that
    ends after one wait, both under the same script of `waits` keys."""
    dcterm = os.path.join(build, "src", "dcterm")
    dctool = os.path.join(build, "tools", "dctool")
    script = os.path.join(work, "keys")
    with open(script, "w") as f:
        f.write("F4\n" * waits)
    peaks = []
    for name, source in (("loop", 'again: INKEY 0, 1, [KEY_F4]\nGOTO again\n'),
                         ("once", 'INKEY 0, 1, [KEY_F4]\nEND\n')):
        disk = os.path.join(work, "disk-memory-" + name)
        assemble(dctool, disk, source)
        peaks.append(peak_resident_kb([dcterm, "--disk", disk, "--script", script]))
    return peaks


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=5)
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        sys.exit("tmux is needed for the interactive cases")
    work = tempfile.mkdtemp(prefix="dcterm-wakeups-")
    try:
        cat = case_cat(args.seconds)
        menu = 'again: TEXT 0, 0, "Waiting"\nINKEY 0, 1, [KEY_F4]\nGOTO again\n'
        cases = [
            ("key wait, interactive", case_interactive(args.build, work, args.seconds, menu)),
            ("key wait, interactive, running clock",
             case_interactive(args.build, work, args.seconds, menu, "--clock-from 2024-03-07T23:59:00")),
            ("RECEIVE, interactive", case_interactive(args.build, work, args.seconds, 'RECEIVE "ART"\nEND\n')),
            ("RECEIVE, headless", case_headless_receive(args.build, work, args.seconds)),
            ("key wait, web, a page watching", case_web(args.build, work, args.seconds, menu)),
            ("key wait, web, running clock",
             case_web(args.build, work, args.seconds, menu, ("--clock-from", "2024-03-07T23:59:00"))),
        ]
        print("| waiting | dcterm, wake-ups/s | cat, wake-ups/s | difference |")
        print("|---|---:|---:|---:|")
        for name, value in cases:
            print(f"| {name} | {value:.1f} | {cat:.1f} | {value - cat:+.1f} |")
        loop, once = case_memory(args.build, work)
        print("\n| headless memory | 100,000 waits, peak | one wait, same script, peak | ratio |")
        print("|---|---:|---:|---:|")
        print(f"| key waits | {loop / 1024:.2f} MB | {once / 1024:.2f} MB | {loop / once:.2f} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
