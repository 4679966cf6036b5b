// An editor often ends its adapter with a signal: the launched run's disk
// copy goes with it, and the process still ends by that signal. The launch
// shows the program's warnings as dctool asm does.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { frame, reader } = require('./frames');

const DCTERM = process.env.DCTERM || path.join(__dirname, '../../build/src/dcterm');
const PROGRAM = path.join(__dirname, 'counter.dcm');

function request(adapter, seq, command, args = {}) {
  adapter.stdin.write(frame(JSON.stringify({ seq, type: 'request', command, arguments: args })));
}

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} removes the disk copy of a launched run`, { timeout: 60000 }, async () => {
    const adapter = spawn(DCTERM, ['--dap'], { stdio: ['pipe', 'pipe', 'inherit'] });
    const out = reader(adapter.stdout);
    const exit = new Promise((resolve) => adapter.on('exit', (code, how) => resolve({ code, signal: how })));
    request(adapter, 1, 'initialize', { adapterID: 'dcterm' });
    request(adapter, 2, 'launch', { program: PROGRAM });
    request(adapter, 3, 'configurationDone');
    const said = (e) => e.type === 'event' && e.event === 'output';
    const disk = await out.first((e) => said(e) && /the run's disk is /.test(e.body.output));
    const folder = /the run's disk is (.*) \(removed/.exec(disk.body.output)[1];
    const warning = await out.first((e) => said(e) && e.body.output.includes('warning:'));
    assert.equal(warning.body.category, 'stderr');
    assert.equal(warning.body.output,
      `${PROGRAM}:6:1: warning: label 'start' is never used: no GOTO or IF names it [-Wunused-label]\n`);
    // Waiting for input: the run is under way, its disk in use.
    await out.first((e) => said(e) && e.body.output.includes('waits for input'));
    assert.ok(fs.statSync(folder).isDirectory(), folder);
    adapter.kill(signal);
    assert.deepEqual(await exit, { code: null, signal });
    assert.equal(fs.existsSync(folder), false, `${folder} is left behind`);
  });
}

test('-Wno-NAME on the adapter hides those warnings of a launch', { timeout: 60000 }, async () => {
  const adapter = spawn(DCTERM, ['--dap', '-Wno-unused-label'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const out = reader(adapter.stdout);
  const exit = new Promise((resolve) => adapter.on('exit', (code) => resolve(code)));
  request(adapter, 1, 'initialize', { adapterID: 'dcterm' });
  request(adapter, 2, 'launch', { program: PROGRAM });
  request(adapter, 3, 'configurationDone');
  await out.first((e) => e.type === 'event' && e.event === 'output' && e.body.output.includes('waits for input'));
  assert.equal(out.messages.some((e) => e.event === 'output' && e.body.output.includes('warning:')), false);
  request(adapter, 4, 'disconnect', { terminateDebuggee: true });
  assert.equal(await exit, 0);
});
