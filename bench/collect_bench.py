#!/usr/bin/env python3
"""dctool collect under load: many terminals at once, and lines imported per second.

Figures, each beside its baseline:
  sources      lines per second of 32 sources sending 1 MB each at once at
               full speed, against one source alone (goal for PostgreSQL: at
               least 3 times); for SQLite also against its single-writer
               floor, bench/sqlite_floor (a bare prepared insert of the same
               rows, a transaction per transfer; goal: the floor within 1.1
               times the collector, the median of the ratios of rounds that
               alternate the two), built with -DDCTERM_BENCH=ON;
  concurrency  the time for 32 terminals sending 1 MB each at once over TCP
               to one collector, against the time for one terminal alone
               (goal: within 3 times); once at full speed (the whole megabyte
               in the socket at once) and once paced at 1 MB/s per terminal,
               still 87 times what a 115200 baud line carries;
  import       lines per second of one large transfer (500,000 lines of 40
               bytes), from its first byte to its log line (inbox file forced
               to the disk, SHA-256, lines and one transaction), against a
               bare load of the same lines into the same table: SQLite by
               Python's sqlite3 (executemany in one transaction), PostgreSQL
               by psql's \\copy (goal for SQLite: at least 100,000 lines/s).
A time runs from the first byte sent to the collector's last log line. Every
transfer has content of its own, so none is taken for a duplicate. Medians
of --runs runs. PostgreSQL runs on a private server in a temporary folder
(as the postgres user when run as root), skipped when it is not installed.

usage: bench/collect_bench.py [--build DIR] [--runs N] [--dir DIR]
"""
import argparse
import glob
import os
import re
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TERMINALS = 32
LINES_PER_MB = 26214  # 40-byte lines
IMPORT_LINES = 500_000
PACE = 1_000_000  # bytes per second: 87 times a 115200 baud line
TRANSFER_LOGGED = re.compile(r", transfer \d+")


def lines(tag, count):
    out = []
    for i in range(count):
        line = f"{tag};{i};".ljust(38, "x")
        out.append(line)
    return out


def framed(text_lines):
    content = "".join(l + "\r\n" for l in text_lines).encode()
    checksum = sum(b for b in content if b >= 32) & 0xFFFFFFFF
    if checksum >= 1 << 31:
        checksum -= 1 << 32
    return content + b"\x02" + str(checksum).encode() + b"\x02"


class Collector:
    """dctool collect with its log (on stderr) read as it comes; logged holds
    the time and text of each transfer's line, written after its commit."""

    def __init__(self, dctool, inbox, url):
        self.process = subprocess.Popen([dctool, "collect", "--inbox", inbox, "--db", url, "--listen", "0"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.port = None
        for line in self.process.stderr:
            if "listening on 127.0.0.1:" in line:
                self.port = int(line.rsplit(":", 1)[1])
                break
            if self.process.poll() is not None:
                break
        if self.port is None:
            raise SystemExit("the collector did not start: " + self.process.stderr.read())
        self.logged = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            if not TRANSFER_LOGGED.search(line):
                continue
            with self.cond:
                self.logged.append((time.monotonic(), line))
                self.cond.notify_all()

    def wait_for(self, count):
        with self.cond:
            self.cond.wait_for(lambda: len(self.logged) >= count, timeout=600)
            return self.logged[count - 1][0]

    def stop(self):
        self.process.terminate()
        self.process.wait()


def send(port, payload, barrier=None, rate=None, source=None):
    """All at once, or at rate bytes per second as a line of that speed would;
    from the loopback address source, so that each terminal is a source of its own."""
    with socket.create_connection(("127.0.0.1", port), source_address=(source or "127.0.0.1", 0)) as s:
        if barrier is not None:
            barrier.wait()
        if rate is None:
            s.sendall(payload)
            return
        start = time.monotonic()
        block = 16384
        for at in range(0, len(payload), block):
            s.sendall(payload[at:at + block])
            ahead = start + (at + block) / rate - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)


def timed_round(collector, payloads, rate=None):
    before = len(collector.logged)
    barrier = threading.Barrier(len(payloads) + 1)
    threads = [threading.Thread(target=send, args=(collector.port, p, barrier, rate, f"127.0.1.{i + 1}"))
               for i, p in enumerate(payloads)]
    for t in threads:
        t.start()
    barrier.wait()
    start = time.monotonic()
    end = collector.wait_for(before + len(payloads))
    for t in threads:
        t.join()
    return end - start


def measure(dctool, url, inbox, runs, tag, floor=None):
    """The figures' medians; with floor (a bare load's lines per second, one
    call a round), also the median of floor / collector over rounds that
    alternate the two, so that a change in the machine's load between them
    weighs on one round only."""
    collector = Collector(dctool, inbox, url)
    try:
        one = [timed_round(collector, [framed(lines(f"{tag}one{r}", LINES_PER_MB))]) for r in range(runs)]
        many = [timed_round(collector, [framed(lines(f"{tag}many{r}t{t}", LINES_PER_MB)) for t in range(TERMINALS)])
                for r in range(runs)]
        ratios = []
        for r in range(runs if floor else 0):
            payloads = [framed(lines(f"{tag}floor{r}t{t}", LINES_PER_MB)) for t in range(TERMINALS)]
            rate = TERMINALS * LINES_PER_MB / timed_round(collector, payloads)
            ratios.append(floor() / rate)
        paced_one = [timed_round(collector, [framed(lines(f"{tag}pone{r}", LINES_PER_MB))], PACE) for r in range(runs)]
        paced_many = [timed_round(collector, [framed(lines(f"{tag}pmany{r}t{t}", LINES_PER_MB))
                                              for t in range(TERMINALS)], PACE) for r in range(runs)]
        big = [timed_round(collector, [framed(lines(f"{tag}big{r}", IMPORT_LINES))]) for r in range(runs)]
    finally:
        collector.stop()
    m = statistics.median
    return (m(one), m(many)), (m(paced_one), m(paced_many)), IMPORT_LINES / m(big), ratios


def sqlite_baseline(directory, runs):
    rates = []
    for r in range(runs):
        path = os.path.join(directory, f"baseline{r}.sqlite")
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA journal_mode = WAL")
        db.execute("PRAGMA synchronous = FULL")
        db.execute("CREATE TABLE lines (transfer_id INTEGER NOT NULL, line_no INTEGER NOT NULL, text TEXT NOT NULL, "
                   "PRIMARY KEY (transfer_id, line_no)) WITHOUT ROWID")
        rows = [(1, i + 1, l) for i, l in enumerate(lines(f"base{r}", IMPORT_LINES))]
        start = time.monotonic()
        db.execute("BEGIN")
        db.executemany("INSERT INTO lines VALUES (?, ?, ?)", rows)
        db.execute("COMMIT")
        rates.append(IMPORT_LINES / (time.monotonic() - start))
        db.close()
    return statistics.median(rates)


class PostgresServer:
    def __init__(self, directory):
        found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        self.bin = os.path.dirname(found[-1]) if found else None
        self.dir = os.path.join(directory, "pg")
        self.prefix = []
        if self.bin is None:
            return
        os.mkdir(self.dir)
        if os.geteuid() == 0:
            shutil.chown(self.dir, "postgres", "postgres")
            os.chmod(directory, 0o755)
            self.prefix = ["runuser", "-u", "postgres", "--"]
        subprocess.run(self.prefix + [f"{self.bin}/initdb", "-D", f"{self.dir}/data", "-A", "trust", "-U", "collect"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(self.prefix + [f"{self.bin}/pg_ctl", "-D", f"{self.dir}/data", "-l", f"{self.dir}/log", "-w",
                                      "-o", f"-k {self.dir} -c listen_addresses=", "start"],
                       check=True, stdout=subprocess.DEVNULL)

    def url(self, database):
        return f"postgresql://collect@/{database}?host={self.dir}"

    def psql(self, database, *args, **kwargs):
        return subprocess.run(["psql", "-q", "-X", self.url(database), *args], check=True, **kwargs)

    def stop(self):
        if self.bin:
            subprocess.run(self.prefix + [f"{self.bin}/pg_ctl", "-D", f"{self.dir}/data", "-m", "fast", "stop"],
                           stdout=subprocess.DEVNULL)


def postgres_baseline(server, directory, runs):
    server.psql("postgres", "-c", "CREATE DATABASE baseline")
    server.psql("baseline", "-c", "CREATE TABLE lines (transfer_id BIGINT NOT NULL, line_no INTEGER NOT NULL, "
                "text TEXT NOT NULL, PRIMARY KEY (transfer_id, line_no))")
    rates = []
    for r in range(runs):
        data = os.path.join(directory, f"copy{r}.txt")
        with open(data, "w") as out:
            for i, l in enumerate(lines(f"base{r}", IMPORT_LINES)):
                out.write(f"{r + 1}\t{i + 1}\t{l}\n")
        start = time.monotonic()
        server.psql("baseline", "-c", f"\\copy lines FROM '{data}'")
        rates.append(IMPORT_LINES / (time.monotonic() - start))
    return statistics.median(rates)


def sqlite_floor(build, directory):
    """A call a round of bench/sqlite_floor, or None when it is not built.
    Its rounds go into one file, as the collector's do, so that both write
    into tables that have grown alike."""
    program = os.path.join(build, "bench", "sqlite_floor")
    if not os.access(program, os.X_OK):
        return None
    path = os.path.join(directory, "floor.sqlite")
    return lambda: float(subprocess.run([program, path, str(TERMINALS), str(LINES_PER_MB)], check=True,
                                        capture_output=True, text=True).stdout)


def report(name, unpaced, paced, rate, baseline_rate, ratios=()):
    for how, (one, many) in (("at full speed", unpaced), ("paced at 1 MB/s", paced)):
        print(f"{name}: 32 terminals x 1 MB at once, {how}: {many * 1000:.0f} ms, one alone {one * 1000:.0f} ms, "
              f"ratio {many / one:.2f} (goal <= 3)")
    one, many = unpaced
    lines_one = LINES_PER_MB / one
    lines_many = TERMINALS * LINES_PER_MB / many
    print(f"{name}: 32 sources at full speed {lines_many:,.0f} lines/s, one source {lines_one:,.0f} lines/s, "
          f"ratio {lines_many / lines_one:.2f}" + (" (goal >= 3)" if name == "PostgreSQL" else ""))
    if ratios:
        print(f"{name}: single-writer floor against 32 sources, median of {len(ratios)} alternating rounds: "
              f"ratio {statistics.median(ratios):.2f} (goal <= 1.1; rounds "
              + ", ".join(f"{r:.2f}" for r in ratios) + ")")
    print(f"{name}: import {rate:,.0f} lines/s, bare load {baseline_rate:,.0f} lines/s, "
          f"ratio {rate / baseline_rate:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dir", default=None, help="where the inbox and databases go (default: a temporary folder)")
    args = parser.parse_args()
    dctool = os.path.abspath(os.path.join(args.build, "tools", "dctool"))
    directory = tempfile.mkdtemp(prefix="collect-bench-", dir=args.dir)
    try:
        floor = sqlite_floor(os.path.abspath(args.build), directory)
        if floor is None:
            print("SQLite: no single-writer floor, bench/sqlite_floor is not built (-DDCTERM_BENCH=ON)")
        unpaced, paced, rate, ratios = measure(dctool, "sqlite:" + os.path.join(directory, "collect.sqlite"),
                                               os.path.join(directory, "inbox-sqlite"), args.runs, "s", floor)
        report("SQLite", unpaced, paced, rate, sqlite_baseline(directory, args.runs), ratios)
        server = PostgresServer(directory)
        if server.bin is None:
            print("PostgreSQL: skipped, the server programs are not installed")
            return
        try:
            server.psql("postgres", "-c", "CREATE DATABASE collect")
            unpaced, paced, rate, _ = measure(dctool, server.url("collect"), os.path.join(directory, "inbox-pg"),
                                              args.runs, "p")
            report("PostgreSQL", unpaced, paced, rate, postgres_baseline(server, directory, args.runs))
        finally:
            server.stop()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
