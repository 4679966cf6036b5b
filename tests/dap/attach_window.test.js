// dcterm --dap-port beside the interactive window, in a tmux window of a
// fixed size: the client attaches to the running program, a key pressed in
// the window runs it into a breakpoint, the client steps (back out of a wait
// too) and lets go, and the window goes on by itself.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { once } = require('node:events');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const DCTERM = process.env.DCTERM || path.join(__dirname, '../../build/src/dcterm');
const PROGRAM = path.join(__dirname, 'counter.dcm');
// Each window gets a tmux server of its own: a server just killed may still
// be on its way out when the next window would start on the same socket.
let windows = 0;
let socket = '';

function haveTmux() {
  try {
    execFileSync('tmux', ['-V'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}
// The reason to skip without tmux; with DCTERM_REQUIRE_ALL=1 the test runs, and fails.
const noTmux = !haveTmux() && process.env.DCTERM_REQUIRE_ALL !== '1' && 'tmux is not installed';

const tmux = (...args) => execFileSync('tmux', ['-L', socket, '-f', '/dev/null', ...args]).toString();
const screen = () => tmux('capture-pane', '-p');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Reads until what it read matches; fails after a generous limit, showing the last reading.
async function untilMatches(read, matches, failure) {
  for (let i = 0; i < 300; ++i) {
    if (matches(read())) return;
    await sleep(50);
  }
  assert.fail(`${failure}:\n${read()}`);
}

const shows = (text) => untilMatches(screen, (shown) => shown.includes(text), `the window never showed '${text}'`);

// The port dcterm --dap-port 0 announces on stderr (written into file),
// waited for through a watch on the file.
async function announcedPort(file) {
  const watcher = fs.watch(file);
  try {
    for (;;) {
      const text = fs.readFileSync(file, 'utf8');
      const announced = /debug adapter listening on 127\.0\.0\.1:(\d+)\n/.exec(text);
      if (announced) return Number(announced[1]);
      // The program's warnings come first; any other line means it will not listen.
      const others = text.split('\n').slice(0, -1).filter((line) => !line.includes(': warning: '));
      if (others.length > 0) assert.fail(`dcterm did not listen:\n${text}`);
      await once(watcher, 'change');
    }
  } finally {
    watcher.close();
  }
}

// The window with its stderr in a file, and a client for it; run(port,
// errors, dc) is the test's body.
async function withWindow(run) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'dcterm-dap-'));
  const disk = path.join(scratch, 'disk');
  const errors = path.join(scratch, 'stderr');
  fs.mkdirSync(disk);
  fs.writeFileSync(errors, '');
  socket = `dcterm-dap-${process.pid}-${++windows}`;
  tmux('new-session', '-d', '-x', '80', '-y', '24',
    `env LANG=C.UTF-8 TERM=screen ${DCTERM} --disk ${disk} --program ${PROGRAM} --dap-port 0 2>>${errors}; sleep 60`);
  const dc = new DebugClient('unused', 'unused', 'dcterm');
  dc.defaultTimeout = 20000;  // the client's own 5 s is short for a loaded machine
  try {
    const port = await announcedPort(errors);
    await shows('Count:');
    await run(port, errors, dc);
  } finally {
    dc.stopAdapter();
    try { tmux('kill-server'); } catch { /* already gone */ }
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Attaches and lets a key pressed in the window run into the breakpoint on line 11.
async function attachAndStopAtLine11(dc, port) {
  await dc.start(port);
  await dc.initializeRequest({ adapterID: 'dcterm' });
  const initialized = dc.waitForEvent('initialized');
  await dc.attachRequest({});
  await initialized;
  const placed = await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [{ line: 11 }] });
  assert.equal(placed.body.breakpoints[0].verified, true);
  await dc.configurationDoneRequest();
  const stopped = dc.assertStoppedLocation('breakpoint', { path: PROGRAM, line: 11 });
  tmux('send-keys', '4', 'Enter');
  await stopped;
}

test('attach to the window: a key in the window runs into a breakpoint', { skip: noTmux, timeout: 60000 }, () => withWindow(async (port, errors, dc) => {
  await attachAndStopAtLine11(dc, port);
  const table = (await dc.variablesRequest({ variablesReference: 10 })).body.variables;
  assert.equal(table.find((v) => v.name === '1.2').value, '"4"', 'the key pressed in the window is in the field');

  const stepped = dc.assertStoppedLocation('step', { path: PROGRAM, line: 12 });
  await dc.nextRequest({ threadId: 1 });
  await stepped;
  await dc.setVariableRequest({ variablesReference: 10, name: '1.1', value: '41' });

  // Input typed in the debug console reaches the program in the window.
  await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [{ line: 12 }] });
  const typed = await dc.evaluateRequest({ expression: 'type 9\nENTER', context: 'repl' });
  assert.match(typed.body.result, /queued 2 events/);
  const again = dc.assertStoppedLocation('breakpoint', { path: PROGRAM, line: 12 });
  await dc.continueRequest({ threadId: 1 });
  await again;
  const after = (await dc.variablesRequest({ variablesReference: 10 })).body.variables;
  assert.deepEqual(after.slice(0, 2).map((v) => v.value), ['"42."', '"9"']);

  // Paused while the window waits for a key: back out of the wait to before
  // the INPUT, back over the GOTO, and on into the wait again.
  await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [] });
  const waits = new Promise((resolve) => dc.on('output', (e) => e.body.output.startsWith('waits at') && resolve()));
  await dc.continueRequest({ threadId: 1 });
  await waits;
  const paused = dc.assertStoppedLocation('pause', { path: PROGRAM, line: 9 });
  await dc.pauseRequest({ threadId: 1 });
  await paused;
  const outOfTheWait = dc.assertStoppedLocation('step', { path: PROGRAM, line: 9 });
  await dc.stepBackRequest({ threadId: 1 });
  await outOfTheWait;
  const beforeGoto = dc.assertStoppedLocation('step', { path: PROGRAM, line: 13 });
  await dc.stepBackRequest({ threadId: 1 });
  await beforeGoto;
  await dc.continueRequest({ threadId: 1 });
  await dc.disconnectRequest({});

  // Let go: the window goes on by itself and takes keys from it again.
  await shows('42');
  tmux('send-keys', '5', 'Enter');
  await shows('43');
}));

// A client in a process of another user: connects, sends an initialize
// request, and prints what it got back before the connection ended (it
// hangs up itself after the first answer).
function connectAs(uid, gid, port) {
  const client = `
    const socket = require('node:net').connect(${port}, '127.0.0.1', () => {
      const body = JSON.stringify({ seq: 1, type: 'request', command: 'initialize', arguments: { adapterID: 'x' } });
      socket.write('Content-Length: ' + body.length + '\\r\\n\\r\\n' + body);
    });
    let got = '';
    socket.on('data', (data) => { got += data; socket.destroy(); });
    socket.on('error', () => {});
    socket.on('close', () => process.stdout.write(JSON.stringify(got)));`;
  return JSON.parse(execFileSync(process.execPath, ['-e', client], { uid, gid, cwd: '/', env: { HOME: '/' } }).toString());
}

const fileShows = (file, pattern) =>
  untilMatches(() => fs.readFileSync(file, 'utf8'), (text) => pattern.test(text), `${file} never matched ${pattern}`);

const isRoot = process.getuid && process.getuid() === 0;
test('a client of another user is closed unanswered, and the next client is served', {
  skip: noTmux || (!isRoot && 'switching to another user needs root'), timeout: 60000,
}, () => withWindow(async (port, errors, dc) => {
  const nobody = Number(execFileSync('id', ['-u', 'nobody']));
  const nogroup = Number(execFileSync('id', ['-g', 'nobody']));
  assert.equal(connectAs(nobody, nogroup, port), '', 'the refused client got no answer');
  const reason = new RegExp(`debugger client 127\\.0\\.0\\.1:\\d+ refused: uid ${nobody}, not dcterm's uid 0`);
  await fileShows(errors, new RegExp(`^dcterm: ${reason.source}$`, 'm'));
  await shows('refused');

  await attachAndStopAtLine11(dc, port);
  const table = (await dc.variablesRequest({ variablesReference: 10 })).body.variables;
  assert.equal(table.find((v) => v.name === '1.2').value, '"4"');
  await dc.disconnectRequest({});
}));
