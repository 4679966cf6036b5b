// dcterm --dap driven by the debug adapter test client, as an editor drives
// it: a breakpoint moved to the next command line, input typed in the debug
// console, a conditional breakpoint, variables, setVariable, stepping
// forwards and backwards, a label breakpoint and the end of the run.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const DCTERM = process.env.DCTERM || path.join(__dirname, '../../build/src/dcterm');
const PROGRAM = path.join(__dirname, 'counter.dcm');
const LINE = { input: 9, set: 11, text: 12, goto: 13, done: 15 };

// Each test drives its own dcterm --dap, stopped however the test ends; the
// second argument of body collects what the adapter printed. The client's own
// 5 s timeout is short for a loaded machine.
async function withAdapter(body, timeout = 20000) {
  const dc = new DebugClient(DCTERM, '--dap', 'dcterm');
  dc.defaultTimeout = timeout;
  const output = [];
  dc.on('output', (e) => output.push(e.body.output));
  if (process.env.DAP_TRACE) { dc.on('output', (e) => console.log(e.body.output)); dc.on('stopped', (e) => console.log(e.body)); }
  await dc.start();
  try {
    await body(dc, output);
  } finally {
    await dc.stop();
  }
}

async function fields(dc) {
  const scopes = (await dc.scopesRequest({ frameId: 1 })).body.scopes;
  const table = scopes.find((s) => s.name === 'Table 1');
  assert.ok(table, 'a scope for the defined table');
  const variables = (await dc.variablesRequest({ variablesReference: table.variablesReference })).body.variables;
  return Object.fromEntries(variables.map((v) => [v.name, v.value]));
}

async function stoppedAt(dc, reason, line, program = PROGRAM) {
  const response = await dc.assertStoppedLocation(reason, { path: program, line });
  return response.body.stackFrames[0];
}

// The stopped event may come in the same read as the response: listen first.
async function resume(dc, request, reason, line, program = PROGRAM) {
  const stopped = stoppedAt(dc, reason, line, program);
  await request;
  return stopped;
}

async function type(dc, line) {
  const response = await dc.evaluateRequest({ expression: line, context: 'repl' });
  assert.match(response.body.result, /queued/);
}

test('a launched run: breakpoints, console input, variables, stepping back, the end', () => withAdapter(async (dc, screens) => {
  // Line 8 is blank: the breakpoint moves to the INPUT on line 9.
  await dc.hitBreakpoint({ program: PROGRAM }, { path: PROGRAM, line: 8 },
    { path: PROGRAM, line: LINE.input }, { path: PROGRAM, line: LINE.input });

  const moved = await dc.setBreakpointsRequest({
    source: { path: PROGRAM },
    breakpoints: [{ line: 8 }, { line: LINE.text, condition: '1.1 > "1"' }, { line: 14 }],
  });
  const [first, conditional, last] = moved.body.breakpoints;
  assert.equal(first.line, LINE.input);
  assert.match(first.message, /moved/);
  assert.equal(conditional.verified, true);
  assert.equal(last.line, LINE.done, 'a blank line before a label moves to the labelled command');
  await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [{ line: LINE.text, condition: '1.1 > "1"' }] });

  // The first entry passes the conditional breakpoint (count 1), the second stops there.
  await type(dc, 'type 42');
  await type(dc, 'ENTER');
  await type(dc, 'type 7');
  await type(dc, 'ENTER');
  await resume(dc, dc.continueRequest({ threadId: 1 }), 'breakpoint', LINE.text);
  assert.deepEqual(await fields(dc), { '1.1': '"2."', '1.2': '"7"', 'record line': '""' });
  assert.ok(screens.some((s) => s.includes('|Count:          |')), 'each wait shows the display');

  const result = await dc.evaluateRequest({ expression: 'RESULT', context: 'watch' });
  assert.equal(result.body.result, '0');

  await resume(dc, dc.nextRequest({ threadId: 1 }), 'step', LINE.goto);
  const display = (await dc.variablesRequest({ variablesReference: 2 })).body.variables;
  assert.equal(display.find((v) => v.name === 'row 2').value, '|2               |');

  // Back over TEXT and SET: the count and the display are as before them.
  await resume(dc, dc.stepBackRequest({ threadId: 1 }), 'step', LINE.text);
  await resume(dc, dc.stepBackRequest({ threadId: 1 }), 'step', LINE.set);
  assert.equal((await fields(dc))['1.1'], '"1."');
  const before = (await dc.variablesRequest({ variablesReference: 2 })).body.variables;
  assert.equal(before.find((v) => v.name === 'row 2').value, '|1               |');

  const set = await dc.setVariableRequest({ variablesReference: 10, name: '1.1', value: '40' });
  assert.equal(set.body.value, '"40"');
  await assert.rejects(dc.setVariableRequest({ variablesReference: 10, name: '1.1', value: 'many' }), /not a number/);
  await resume(dc, dc.continueRequest({ threadId: 1 }), 'breakpoint', LINE.text);
  assert.equal((await dc.evaluateRequest({ expression: '1.1', context: 'hover' })).body.result, '"41."');

  // A label breakpoint, then F4 from the console ends the loop and the run.
  await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [] });
  const label = await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'done' }, { name: 'nowhere' }] });
  assert.deepEqual(label.body.breakpoints.map((b) => b.verified), [true, false]);
  await type(dc, 'F4');
  await resume(dc, dc.continueRequest({ threadId: 1 }), 'breakpoint', LINE.done);
  const exited = dc.waitForEvent('exited');
  const terminated = dc.waitForEvent('terminated');
  await dc.continueRequest({ threadId: 1 });
  assert.equal((await exited).body.exitCode, 0);
  await terminated;
}));

test('stopOnEntry, an instruction breakpoint and the command limit', () => withAdapter(async (dc) => {
  await Promise.all([
    dc.configurationSequence(),
    dc.launch({ program: PROGRAM, stopOnEntry: true, maxCommands: 50 }),
    dc.waitForEvent('stopped').then((e) => assert.equal(e.body.reason, 'entry')),
  ]);
  const code = await dc.disassembleRequest({ memoryReference: '0x0018', instructionCount: 2 });
  const [input, test] = code.body.instructions;
  assert.match(input.instruction, /^INPUT/);
  assert.equal(input.line, LINE.input);
  const placed = await dc.customRequest('setInstructionBreakpoints', {
    breakpoints: [{ instructionReference: test.address }, { instructionReference: '0x0019' }],
  });
  assert.deepEqual(placed.body.breakpoints.map((b) => b.verified), [true, false]);
  await type(dc, 'type 5');
  await type(dc, 'ENTER');
  await resume(dc, dc.continueRequest({ threadId: 1 }), 'breakpoint', 10);
  const memory = await dc.customRequest('readMemory', { memoryReference: '0x0000', count: 2 });
  assert.equal(Buffer.from(memory.body.data, 'base64').toString('hex'), 'f04e', 'DATADEF and the type of its first field');
  // An endless supply of input: the limit ends the run.
  await dc.customRequest('setInstructionBreakpoints', { breakpoints: [] });
  for (let i = 0; i < 30; ++i) await type(dc, 'type 5\nENTER');
  const exited = dc.waitForEvent('exited');
  await dc.continueRequest({ threadId: 1 });
  assert.equal((await exited).body.exitCode, 4, 'the status of a run that reached its command limit');
}));

test('pause inside a wait, step back out of it, step out past it, run back to a breakpoint, terminate', () => withAdapter(async (dc) => {
  const nextWait = () => new Promise((resolve) => {
    const told = (e) => {
      if (!e.body.output.includes('waits for input')) return;
      dc.removeListener('output', told);
      resolve();
    };
    dc.on('output', told);
  });
  const waiting = nextWait();
  await Promise.all([dc.configurationSequence(), dc.launch({ program: PROGRAM })]);
  await waiting;
  const paused = await resume(dc, dc.pauseRequest({ threadId: 1 }), 'pause', LINE.input);
  assert.equal(paused.name, 'loop: 24 INPUT (' + PROGRAM + ':9)');

  // Out of the wait to before the INPUT, back past the TEXT above it, and on again.
  await resume(dc, dc.stepBackRequest({ threadId: 1 }), 'step', LINE.input);
  await resume(dc, dc.stepBackRequest({ threadId: 1 }), 'step', 7);
  await resume(dc, dc.nextRequest({ threadId: 1 }), 'step', LINE.input);

  const waitsAgain = nextWait();
  await type(dc, 'type 3\nENTER');
  await resume(dc, dc.stepOutRequest({ threadId: 1 }), 'step', 10);
  const beforeSet = await fields(dc);
  assert.equal(beforeSet['1.2'], '"3"');

  // From inside the next wait, back to a breakpoint on the SET the loop ran.
  await dc.continueRequest({ threadId: 1 });
  await waitsAgain;
  await resume(dc, dc.pauseRequest({ threadId: 1 }), 'pause', LINE.input);
  assert.notEqual((await fields(dc))['1.1'], beforeSet['1.1'], 'the SET has counted');
  await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [{ line: LINE.set }] });
  await resume(dc, dc.reverseContinueRequest({ threadId: 1 }), 'breakpoint', LINE.set);
  assert.deepEqual(await fields(dc), beforeSet, 'the count is undone');

  await dc.setBreakpointsRequest({ source: { path: PROGRAM }, breakpoints: [{ line: 7 }] });
  await resume(dc, dc.reverseContinueRequest({ threadId: 1 }), 'breakpoint', 7);
  assert.equal((await fields(dc))['1.2'], '""', 'the entry is undone');

  const terminated = dc.waitForEvent('terminated');
  await dc.terminateRequest({});
  await terminated;
}));

test('a run stepped back out of a wait ends by itself at END', () => withAdapter(async (dc, lines) => {
  const waiting = new Promise((resolve) => dc.on('output', (e) => e.body.output.includes('waits for input') && resolve()));
  await Promise.all([dc.configurationSequence(), dc.launch({ program: PROGRAM })]);
  await waiting;
  await resume(dc, dc.pauseRequest({ threadId: 1 }), 'pause', LINE.input);
  await resume(dc, dc.stepBackRequest({ threadId: 1 }), 'step', LINE.input);
  await type(dc, 'F4');
  const exited = dc.waitForEvent('exited');
  await dc.continueRequest({ threadId: 1 });
  assert.equal((await exited).body.exitCode, 0);
  assert.ok(lines.some((line) => line.includes('the program ends at ' + PROGRAM + ':16')), lines.join(''));
}));

test('a failed disk operation stops the run when its filter is on', () => withAdapter(async (dc) => {
  const failed = dc.waitForEvent('stopped');
  await Promise.all([
    dc.waitForEvent('initialized')
      .then(() => dc.setExceptionBreakpointsRequest({ filters: ['failure'] }))
      .then(() => dc.configurationDoneRequest()),
    dc.launch({ program: path.join(__dirname, 'failing.dcm'), diskFixture: path.join(__dirname, 'fixtures/data-is-a-folder') }),
  ]);
  const stopped = await failed;
  assert.equal(stopped.body.reason, 'exception');
  assert.match(stopped.body.text, /cannot .* DATA/);
  const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
  assert.equal(frame.line, 6, 'the STOREDATA that failed');
  await assert.rejects(dc.stepBackRequest({ threadId: 1 }), /not inside a command stopped after a failure/);
  const exited = dc.waitForEvent('exited');
  await dc.continueRequest({ threadId: 1 });
  assert.equal((await exited).body.exitCode, 0);
}));

test('back over more than ten thousand commands to the start', () => withAdapter(async (dc) => {
  const LOOP = path.join(__dirname, 'loop.dcm');
  await Promise.all([
    dc.waitForEvent('initialized')
      .then(() => dc.setBreakpointsRequest({ source: { path: LOOP }, breakpoints: [{ line: 5, hitCondition: '6000' }] }))
      .then(() => dc.configurationDoneRequest()),
    dc.launch({ program: LOOP }),
    dc.assertStoppedLocation('breakpoint', { path: LOOP, line: 5 }),
  ]);
  assert.equal((await dc.evaluateRequest({ expression: '1.1', context: 'watch' })).body.result, '"5999."');
  // The program's EQU name for the field stands in values and conditions.
  assert.equal((await dc.evaluateRequest({ expression: 'COUNT', context: 'watch' })).body.result, '"5999."');
  assert.equal((await dc.evaluateRequest({ expression: 'COUNT > "5000"', context: 'watch' })).body.result, 'true');
  const named = (await dc.variablesRequest({ variablesReference: 10 })).body.variables[0];
  assert.equal(named.name, '1.1 COUNT');
  await dc.setVariableRequest({ variablesReference: 10, name: named.name, value: '5999' });
  await dc.setBreakpointsRequest({ source: { path: LOOP }, breakpoints: [{ line: 2 }] });
  await resume(dc, dc.reverseContinueRequest({ threadId: 1 }), 'breakpoint', 2, LOOP);
  const scopes = (await dc.scopesRequest({ frameId: 1 })).body.scopes.map((s) => s.name);
  assert.deepEqual(scopes, ['Runtime', 'Display', 'Settings'], 'before DATADEF no table is defined');
}, 60000));

test('a byte that is no command stops the run before it', () => withAdapter(async (dc) => {
  const stopped = dc.waitForEvent('stopped');
  await Promise.all([dc.configurationSequence(), dc.launch({ program: path.join(__dirname, 'unknown.dcm') })]);
  const event = await stopped;
  assert.equal(event.body.reason, 'exception');
  assert.equal(event.body.text, 'Unknown command 22 at offset 10');
  const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
  assert.equal(frame.instructionPointerReference, '0x000a');
  assert.equal(frame.source, undefined, 'DB bytes are data, with no command line');
}));

test('a launch script gives the waits their input, and the run ends by itself', () => withAdapter(async (dc, output) => {
  const exited = dc.waitForEvent('exited');
  await Promise.all([
    dc.configurationSequence(),
    dc.launch({ program: PROGRAM, script: path.join(__dirname, 'counter.script'), clock: '2024-05-17T09:30:00' }),
  ]);
  assert.equal((await exited).body.exitCode, 0);
  const waits = output.filter((o) => o.startsWith('waits at'));
  assert.ok(waits.some((w) => w.includes('|7               |\n|1               |')), 'one entry counted');
  assert.match(waits.pop(), /End of program/, 'then F4 ended the loop');
}));

test('numbers out of range and memory references off the program are refused, not wrapped', () => withAdapter(async (dc) => {
  await Promise.all([
    dc.configurationSequence(),
    dc.launch({ program: PROGRAM, stopOnEntry: true }),
    dc.waitForEvent('stopped'),
  ]);
  const refused = [
    ['variables', { variablesReference: 2 ** 31 }, /variablesReference must be an integer/],
    ['variables', { variablesReference: 1.5 }, /variablesReference must be an integer/],
    ['setVariable', { variablesReference: 2 ** 31, name: 'ResultCode', value: '0' }, /variablesReference/],
    ['disassemble', { memoryReference: '0x0000', offset: 2 ** 63 - 1, instructionCount: 1 }, /offset must be/],
    ['readMemory', { memoryReference: '0x0000', offset: -(2 ** 63), count: 1 }, /offset must be/],
    ['readMemory', { memoryReference: '0x1000000', count: 1 }, /memory reference/],
    ['readMemory', { memoryReference: '-1', count: 1 }, /memory reference/],
    ['setBreakpoints', { source: { path: PROGRAM }, breakpoints: [{ line: 1e12 }] }, /line must be an integer/],
  ];
  for (const [command, args, message] of refused) {
    await assert.rejects(dc.customRequest(command, args), (e) => message.test(e.message), `${command} ${JSON.stringify(args)}`);
  }
  // What is in range still works after the refusals.
  const scopes = (await dc.scopesRequest({ frameId: 1 })).body.scopes;
  const runtime = scopes.find((s) => s.name === 'Runtime');
  const set = await dc.setVariableRequest({ variablesReference: runtime.variablesReference, name: 'ResultCode', value: '0' });
  assert.equal(set.body.value, '0');
}));

test('a launch with a read-only disk: the write fails as on a write-protected disk', () => withAdapter(async (dc) => {
  const failed = dc.waitForEvent('stopped');
  await Promise.all([
    dc.waitForEvent('initialized')
      .then(() => dc.setExceptionBreakpointsRequest({ filters: ['failure'] }))
      .then(() => dc.configurationDoneRequest()),
    dc.launch({ program: path.join(__dirname, 'failing.dcm'), diskReadOnly: true }),
  ]);
  assert.match((await failed).body.text, /cannot .* DATA: Read-only file system/);
}));

test('warning switches in a launch: a warning switched off is not shown, an unknown name is refused', async () => {
  await withAdapter(async (dc, output) => {
    const exited = dc.waitForEvent('exited');
    await Promise.all([
      dc.configurationSequence(),
      dc.launch({ program: PROGRAM, warnings: ['-Wno-unused-label'], script: path.join(__dirname, 'counter.script') }),
    ]);
    await exited;
    assert.ok(!output.some((line) => /unused-label/.test(line)), output.join(''));
  });
  await withAdapter(async (dc) => {
    await assert.rejects(dc.launch({ program: PROGRAM, warnings: ['-Wno-unused-lable'] }), /did you mean/);
  });
});
