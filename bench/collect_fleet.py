#!/usr/bin/env python3
"""A fleet of terminals into one collector with PostgreSQL.

256 dcterm runs, each SENDing a DATA file of 100 record lines (4,200 bytes) of
its own, reach one dctool collect over TCP through a relay that stands for
their serial device servers: it forwards each terminal's bytes at the pace of
its line (9600 or 115200 baud, 10 bits a byte; or unpaced, at loopback
speed), each from a loopback address of its own, so that every terminal is
a source of its own. All 256 start at once. Figures, each beside the same
figure for one terminal alone at the same pace (the baseline):
  accounted    transfers recorded verified and their bytes, against those sent
  transfers/s  256 over the time from the first byte forwarded to the last
               transfer committed
  CPU          the collector's processor time (user and system) per transfer
  p99 latency  the 99th percentile of the time from a transfer's last byte
               (forwarded by the relay) to its log line, written after its
               commit
The PostgreSQL server is private, on a temporary folder, fsync on.

usage: bench/collect_fleet.py [--build DIR] [--terminals N] [--dir DIR]
"""
import argparse
import asyncio
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import collect_bench  # noqa: E402

LINES = 100
PROGRAM = '        SEND    ""\n        END\n'
PACES = (("9600 baud", 960), ("115200 baud", 11520), ("full speed", None))


def source_address(i):
    return f"127.0.{2 + i // 250}.{1 + i % 250}"


def cpu_seconds(pid):
    """The processor time of all of pid's threads, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


class Relay:
    """Terminal connections in, collector connections out, paced at rate bytes a second."""

    def __init__(self, collector_port, rate):
        self.collector_port = collector_port
        self.rate = rate
        self.first_byte = None
        self.last_byte = {}  # source address: when the transfer's last byte left
        self.next_index = 0
        self.loop = asyncio.new_event_loop()
        self.ready = threading.Event()
        threading.Thread(target=self._run, daemon=True).start()
        self.ready.wait()

    def _run(self):
        asyncio.set_event_loop(self.loop)
        server = self.loop.run_until_complete(asyncio.start_server(self._serve, "127.0.0.1", 0, backlog=1024))
        self.port = server.sockets[0].getsockname()[1]
        self.ready.set()
        self.loop.run_forever()

    async def _serve(self, reader, writer):
        source = source_address(self.next_index)
        self.next_index += 1
        out_reader, out_writer = await asyncio.open_connection("127.0.0.1", self.collector_port,
                                                               local_addr=(source, 0))
        back = asyncio.ensure_future(self._back(out_reader, writer))
        stx = 0
        start = None
        sent = 0
        while True:
            data = await reader.read(512 if self.rate else 65536)
            if not data:
                break
            now = time.monotonic()
            if self.first_byte is None:
                self.first_byte = now
            if start is None:
                start = now
            if self.rate:
                sent += len(data)
                ahead = start + sent / self.rate - time.monotonic()
                if ahead > 0:
                    await asyncio.sleep(ahead)
            out_writer.write(data)
            await out_writer.drain()
            stx += data.count(b"\x02")
            if stx >= 2 and source not in self.last_byte:
                self.last_byte[source] = time.monotonic()
        out_writer.close()
        back.cancel()
        writer.close()

    async def _back(self, reader, writer):
        while True:
            data = await reader.read(65536)
            if not data:
                return
            writer.write(data)

    def stop(self):
        self.loop.call_soon_threadsafe(self.loop.stop)


def content_of(i):
    return "".join(f"{i:05d};{n:04d};".ljust(40, "x") + "\r\n" for n in range(LINES)).encode()


def run_fleet(dctool, dcterm, directory, server, count, pace_name, rate, database):
    server.psql("postgres", "-c", f"CREATE DATABASE {database}")
    inbox = os.path.join(directory, database)
    collector = collect_bench.Collector(dctool, inbox, server.url(database))
    relay = Relay(collector.port, rate)
    disks = []
    subprocess.run([dctool, "asm", os.path.join(directory, "send.dcm"), "-o", os.path.join(directory, "MACRO")],
                   check=True)
    for i in range(count):
        disk = os.path.join(directory, f"{database}-t{i}")
        os.mkdir(disk)
        shutil.copy(os.path.join(directory, "MACRO"), disk)
        with open(os.path.join(disk, "DATA"), "wb") as f:
            f.write(content_of(i))
        disks.append(disk)
    cpu_before = cpu_seconds(collector.process.pid)
    terminals = [subprocess.Popen([dcterm, "--disk", disk, "--script", os.path.join(directory, "script"),
                                   "--serial", f"tcp:127.0.0.1:{relay.port}"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for disk in disks]
    failed = sum(1 for t in terminals if t.wait() != 0)
    collector.wait_for(count)
    cpu = cpu_seconds(collector.process.pid) - cpu_before
    logged = list(collector.logged)
    collector.stop()
    relay.stop()
    rows = server.psql(database, "-At", "-c", "SELECT count(*), coalesce(sum(bytes), 0), count(DISTINCT source) "
                       "FROM transfers WHERE status = 'ok'", capture_output=True, text=True).stdout.split("|")
    latencies = []
    for at, line in logged:
        m = re.match(r"collect: (127\.0\.\d+\.\d+): ", line)
        if m and m.group(1) in relay.last_byte:
            latencies.append(at - relay.last_byte[m.group(1)])
    latencies.sort()
    p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))] if latencies else float("nan")
    span = max(at for at, _ in logged[:count]) - relay.first_byte
    return {
        "terminals_failed": failed,
        "recorded": int(rows[0]), "bytes": int(rows[1]), "sources": int(rows[2]),
        "bytes_sent": sum(len(content_of(i)) for i in range(count)),
        "per_second": count / span, "cpu_ms": cpu * 1000 / count, "p99_ms": p99 * 1000,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--terminals", type=int, default=256)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    dctool = os.path.abspath(os.path.join(args.build, "tools", "dctool"))
    dcterm = os.path.abspath(os.path.join(args.build, "src", "dcterm"))
    directory = tempfile.mkdtemp(prefix="collect-fleet-", dir=args.dir)
    os.chmod(directory, 0o755)
    with open(os.path.join(directory, "send.dcm"), "w") as f:
        f.write(PROGRAM)
    with open(os.path.join(directory, "script"), "w") as f:
        f.write("ENTER\n")
    server = collect_bench.PostgresServer(directory)
    if server.bin is None:
        print("skipped: the PostgreSQL server programs are not installed")
        return 0
    try:
        for n, (name, rate) in enumerate(PACES):
            one = run_fleet(dctool, dcterm, directory, server, 1, name, rate, f"one{n}")
            fleet = run_fleet(dctool, dcterm, directory, server, args.terminals, name, rate, f"fleet{n}")
            print(f"{args.terminals} terminals at {name}: {fleet['recorded']} of {args.terminals} transfers recorded "
                  f"from {fleet['sources']} sources, {fleet['bytes']} of {fleet['bytes_sent']} bytes, "
                  f"{fleet['terminals_failed']} runs failed")
            for key, label, unit in (("per_second", "transfers/s", ""), ("cpu_ms", "collector CPU per transfer", " ms"),
                                     ("p99_ms", "p99 last byte to commit", " ms")):
                ratio = f"{fleet[key] / one[key]:.2f}" if one[key] > 0 else "n/a"
                print(f"  {label}: {fleet[key]:.2f}{unit}, one alone {one[key]:.2f}{unit}, ratio {ratio}")
    finally:
        server.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
