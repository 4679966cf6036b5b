// The debug adapter attached to a web run (--dap-port) as to the window: a
// key pressed in the page runs into a breakpoint, and the page goes on once
// the client lets the run continue.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const w = require('./web_support');

const PROGRAM = path.join(__dirname, 'echo.dcm');
const BEEP_LINE = 14;

// The protocol's frames over a socket: requests answered in order, events waited for.
class Client {
  constructor(port) {
    this.socket = net.connect(port, '127.0.0.1');
    this.buffer = Buffer.alloc(0);
    this.seq = 0;
    this.waiting = [];
    this.seen = [];
    this.socket.on('data', (chunk) => this.take(chunk));
  }

  take(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/Content-Length: (\d+)/.exec(this.buffer.subarray(0, end).toString())[1]);
      if (this.buffer.length < end + 4 + length) return;
      const message = JSON.parse(this.buffer.subarray(end + 4, end + 4 + length).toString());
      this.buffer = this.buffer.subarray(end + 4 + length);
      this.seen.push(message);
      this.waiting = this.waiting.filter(({ matches, resolve }) => !(matches(message) && (resolve(message), true)));
    }
  }

  next(matches) {
    const earlier = this.seen.find(matches);
    if (earlier) {
      this.seen.splice(this.seen.indexOf(earlier), 1);
      return Promise.resolve(earlier);
    }
    return new Promise((resolve) => this.waiting.push({ matches, resolve }));
  }

  async request(command, args = {}) {
    const seq = ++this.seq;
    const body = JSON.stringify({ seq, type: 'request', command, arguments: args });
    this.socket.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    const response = await this.next((m) => m.type === 'response' && m.request_seq === seq);
    assert.ok(response.success, `${command}: ${response.message}`);
    return response;
  }

  event(name) { return this.next((m) => m.type === 'event' && m.event === name); }
}

test('attach to a web run: a key in the page runs into a breakpoint', async () => {
  const root = w.scratch();
  const web = await w.startWeb(['0', '--program', PROGRAM, '--disk', root, '--dap-port', '0']);
  const port = Number(/debug adapter listening on 127\.0\.0\.1:(\d+)/.exec(web.stderr())[1]);
  const browser = await w.launchBrowser();
  const client = new Client(port);
  try {
    const page = await w.openTerminal(browser, web.url);
    await client.request('initialize', { adapterID: 'dcterm' });
    const initialized = client.event('initialized');
    await client.request('attach', {});
    await initialized;
    const placed = await client.request('setBreakpoints', { source: { path: PROGRAM }, breakpoints: [{ line: BEEP_LINE }] });
    assert.equal(placed.body.breakpoints[0].verified, true);
    await client.request('configurationDone');
    const stopped = client.event('stopped');
    await page.keyboard.press('F1');
    assert.equal((await stopped).body.reason, 'breakpoint');
    const frames = await client.request('stackTrace', { threadId: 1 });
    assert.equal(frames.body.stackFrames[0].line, BEEP_LINE);

    const flashed = w.until(page, () => document.getElementById('status').classList.contains('alert'));
    await client.request('continue', { threadId: 1 });
    await flashed;
    await page.keyboard.press('7');
    await w.untilRow(page, 1, '7');
  } finally {
    client.socket.destroy();
    await browser.close();
    await w.stopWeb(web);
    fs.rmSync(root, { recursive: true, force: true });
  }
});
