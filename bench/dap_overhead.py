#!/usr/bin/env python3
"""The cost of running under the debug adapter, and of stepping back.

Figures, each beside its baseline:
  commands   seconds for 2,000,000 commands of a counting loop (SET, IF and
             GOTO, ending at END) launched by `dcterm --dap` with no
             breakpoint, which records the state before every command for
             stepping back, against the same run headless with no adapter
             and no option that observes commands; the two run by turns,
             pinned to the same cores, and the ratio is the median of the
             ratios of the pairs;
  memory     the adapter's peak resident size after that run (its history
             full: 16,384 undo steps), against the same adapter after 100
             commands;
  back       seconds to reverse-continue over the whole history, against the
             share of the commands figure that as many commands take forwards.
Medians of --runs runs.

usage: bench/dap_overhead.py [--build DIR] [--runs N] [--cpus LIST]
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import tempfile
import time

COMMANDS = 2_000_000
# Three commands a pass: SET, IF, GOTO; END after the last pass.
LOOP = """        DATADEF
        FIELD   NUMERIC, 0, 9, 0 = "0"
loop:   SET     1.1 + "1"
        IF      1.1 == "{passes}" GOTO done
        GOTO    loop
done:   END
"""


class Adapter:
    def __init__(self, dcterm, cpus=None):
        pinned = ['taskset', '-c', cpus] if cpus else []
        self.process = subprocess.Popen([*pinned, dcterm, '--dap'], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.seq = 0

    def send(self, command, arguments=None):
        self.seq += 1
        body = json.dumps({'seq': self.seq, 'type': 'request', 'command': command,
                           'arguments': arguments or {}}).encode()
        self.process.stdin.write(b'Content-Length: %d\r\n\r\n' % len(body) + body)
        self.process.stdin.flush()

    def read(self):
        header = b''
        while not header.endswith(b'\r\n\r\n'):
            byte = self.process.stdout.read(1)
            if not byte:
                raise RuntimeError('the adapter ended early')
            header += byte
        return json.loads(self.process.stdout.read(int(re.search(rb'\d+', header).group())))

    def until(self, kind, name):
        while True:
            message = self.read()
            if message['type'] == kind and message.get('event', message.get('command')) == name:
                return message

    def peak_kb(self):
        status = open(f'/proc/{self.process.pid}/status').read()
        return int(re.search(r'VmHWM:\s+(\d+)', status).group(1))

    def close(self):
        self.send('disconnect')
        self.process.wait()


def run_under_adapter(dcterm, program, commands=None, cpus=None):
    adapter = Adapter(dcterm, cpus)
    adapter.send('initialize')
    adapter.send('launch', {'program': program, **({'maxCommands': commands} if commands else {})})
    adapter.until('event', 'initialized')
    start = time.monotonic()
    adapter.send('configurationDone')
    adapter.until('event', 'exited')
    seconds = time.monotonic() - start
    peak = adapter.peak_kb()
    adapter.close()
    return seconds, peak


def run_plain(dcterm, program, script, cpus):
    start = time.monotonic()
    subprocess.run(['taskset', '-c', cpus, dcterm, '--program', program, '--script', script],
                   stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def step_back_over_history(dcterm, program):
    adapter = Adapter(dcterm)
    adapter.send('initialize')
    adapter.send('launch', {'program': program})
    adapter.until('event', 'initialized')
    adapter.send('setBreakpoints', {'source': {'path': program},
                                    'breakpoints': [{'line': 3, 'hitCondition': '20000'}]})
    adapter.send('configurationDone')
    adapter.until('event', 'stopped')
    adapter.send('setBreakpoints', {'source': {'path': program}, 'breakpoints': []})
    adapter.until('response', 'setBreakpoints')
    start = time.monotonic()
    adapter.send('reverseContinue', {'threadId': 1})
    adapter.until('event', 'stopped')
    seconds = time.monotonic() - start
    adapter.close()
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default='build')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--cpus', default='2,3')
    args = parser.parse_args()
    dcterm = os.path.abspath(os.path.join(args.build, 'src', 'dcterm'))
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, 'loop.dcm')
        script = os.path.join(folder, 'end.script')
        open(program, 'w').write(LOOP.format(passes=COMMANDS // 3))
        open(script, 'w').write('ENTER\n')
        adapter, plain, ratios = [], [], []
        for run in range(args.runs):
            turns = [lambda: adapter.append(run_under_adapter(dcterm, program, cpus=args.cpus)),
                     lambda: plain.append(run_plain(dcterm, program, script, args.cpus))]
            for turn in (turns if run % 2 == 0 else reversed(turns)):
                turn()
            ratios.append(adapter[-1][0] / plain[-1])
        small = [run_under_adapter(dcterm, program, 100)[1] for _ in range(args.runs)]
        back = [step_back_over_history(dcterm, program) for _ in range(args.runs)]
    seconds = statistics.median(s for s, _ in adapter)
    baseline = statistics.median(plain)
    print(f'commands  {seconds:.3f} s under the adapter, {baseline:.3f} s without: '
          f'{statistics.median(ratios):.2f} times (goal 2)')
    peak = statistics.median(p for _, p in adapter)
    start = statistics.median(small)
    print(f'memory    {peak} KB with a full history, {start} KB after 100 commands: {peak / start:.2f} times')
    back_s, forward_s = statistics.median(back), seconds * 16384 / COMMANDS
    print(f'back      {back_s:.3f} s over 16,384 commands backwards, {forward_s:.3f} s forwards: '
          f'{back_s / forward_s:.2f} times')


if __name__ == '__main__':
    main()
