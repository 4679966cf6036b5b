// The adapter's reader against frames no editor should send: each bad frame
// costs an error response and nothing else; the adapter goes on answering
// and ends cleanly when its input ends.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { frame, reader } = require('./frames');

const DCTERM = process.env.DCTERM || path.join(__dirname, '../../build/src/dcterm');

test('malformed frames get error responses; the adapter goes on and ends with its input', { timeout: 60000 }, async () => {
  const adapter = spawn(DCTERM, ['--dap'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const out = reader(adapter.stdout);
  const exit = new Promise((resolve) => adapter.on('exit', (code, signal) => resolve({ code, signal })));
  const cases = [
    // After a bad header the reader drops bytes up to the next Content-Length.
    ['a header without a length', 'Content-Type: json\r\n\r\n', /without Content-Length/],
    ['a length that is no number', 'Content-Length: many\r\n\r\n{"seq":1}', /not a number/],
    ['a body that is not JSON', frame('{"seq": 2, "type": "req'), /not valid JSON/],
    ['JSON that is no request', frame('{"seq": 3, "type": "event", "event": "x"}'), /not a request/],
    ['a request nobody knows', frame('{"seq": 4, "type": "request", "command": "makeCoffee"}'), /unknown request 'makeCoffee'/],
    ['arguments of the wrong type', frame('{"seq": 5, "type": "request", "command": "launch", "arguments": {"program": 7}}'), /needs a program/],
  ];
  for (const [, bytes] of cases) adapter.stdin.write(bytes);
  adapter.stdin.write(frame('{"seq": 6, "type": "request", "command": "initialize", "arguments": {}}'));
  await out.until(cases.length + 1);
  cases.forEach(([what, , message], i) => {
    const response = out.messages[i];
    assert.equal(response.type, 'response', what);
    assert.equal(response.success, false, what);
    assert.match(response.message, message, what);
  });
  const initialize = out.messages[cases.length];
  assert.equal(initialize.success, true);
  assert.equal(initialize.request_seq, 6);
  assert.equal(initialize.body.supportsStepBack, true);

  // A body too big to take: refused, and its bytes are skipped as they come.
  adapter.stdin.write('Content-Length: 99999999999\r\n\r\n');
  await out.until(cases.length + 2);
  assert.match(out.messages[cases.length + 1].message, /more than/);
  adapter.stdin.end();
  assert.deepEqual(await exit, { code: 0, signal: null });
});
