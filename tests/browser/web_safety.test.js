// What reaches the terminal over the network: loopback host names only
// without a token, the token in every address with one, the page's own
// origin alone for the WebSocket, the built-in files and nothing of the
// disk, checked and bounded messages, a bounded number of watchers.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const w = require('./web_support');

const PROGRAM = path.join(__dirname, 'echo.dcm');

// A GET (or a WebSocket upgrade when upgrade is set): resolves to the status.
function request(url, { host, origin, upgrade } = {}) {
  const target = new URL(url);
  const headers = {};
  if (host) headers.Host = host;
  if (origin) headers.Origin = origin;
  if (upgrade) {
    Object.assign(headers, { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
      'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64') });
  }
  return new Promise((resolve, reject) => {
    const req = http.request({ host: target.hostname, port: target.port, path: target.pathname + target.search, headers });
    req.on('response', (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    req.on('upgrade', (response, socket) => {
      socket.destroy();
      resolve(response.statusCode);
    });
    req.on('error', reject);
    req.end();
  });
}

async function withWeb(address, run) {
  const root = w.scratch();
  fs.writeFileSync(path.join(root, 'secret'), 'of the disk');
  const web = await w.startWeb([address, '--program', PROGRAM, '--disk', root]);
  try {
    await run(web, new URL(web.url));
  } finally {
    await w.stopWeb(web);
    fs.rmSync(root, { recursive: true, force: true });
  }
}

test('without a host: loopback names only, the built-in files only, the WebSocket from the page alone', () => withWeb('0', async (web, url) => {
  assert.match(web.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  const port = url.port;
  const own = `http://127.0.0.1:${port}`;
  const cases = [
    ['/', {}, 200],
    ['/app.js', {}, 200],
    ['/', { host: `localhost:${port}` }, 200],
    ['/', { host: `rebound.example:${port}` }, 403],
    ['/', { host: '127.0.0.1:1' }, 403],
    ['/secret', {}, 404],
    ['/../secret', {}, 404],
    ['/%2e%2e/secret', {}, 404],
    ['/page/index.html', {}, 404],
    ['/ws', { upgrade: true, origin: own }, 101],
    ['/ws', { upgrade: true, origin: `http://localhost:${port}`, host: `localhost:${port}` }, 101],
    ['/ws', { upgrade: true }, 403],
    ['/ws', { upgrade: true, origin: 'http://elsewhere.example' }, 403],
    ['/ws', { upgrade: true, origin: `https://127.0.0.1:${port}` }, 403],
    ['/ws', { origin: own }, 400],
  ];
  for (const [where, options, status] of cases)
    assert.equal(await request(own + where, options), status, `${where} ${JSON.stringify(options)}`);
}));

test('with a host: the printed address carries a token that every request needs', () => withWeb('127.0.0.1:0', async (web, url) => {
  const token = /^\/([0-9a-f]{32})\/$/.exec(url.pathname);
  assert.ok(token, `no token in ${web.url}`);
  const root = `http://127.0.0.1:${url.port}`;
  const cases = [
    ['/', {}, 404],
    ['/app.js', {}, 404],
    [`/${token[1]}`, {}, 302],
    [`/${token[1]}/`, { host: `any.name.example:${url.port}` }, 200],
    [`/${token[1].slice(0, 31)}/`, {}, 404],
    ['/ws', { upgrade: true, origin: root }, 404],
    [`/${token[1]}/ws`, { upgrade: true, origin: root }, 101],
    [`/${token[1]}/ws`, { upgrade: true, origin: 'http://elsewhere.example' }, 403],
  ];
  for (const [where, options, status] of cases)
    assert.equal(await request(root + where, options), status, `${where} ${JSON.stringify(options)}`);

  const browser = await w.launchBrowser();
  try {
    const page = await w.openTerminal(browser, web.url);
    await w.untilRow(page, 0, 'Echo');
  } finally {
    await browser.close();
  }
}));

test('malformed and oversized messages are refused, and the terminal goes on', () => withWeb('0', async (web) => {
  const browser = await w.launchBrowser();
  try {
    const page = await w.openTerminal(browser, web.url);
    const answers = await page.evaluate(async () => {
      const socket = new WebSocket(`ws://${location.host}/ws`);
      const messages = [];
      socket.onmessage = (event) => messages.push(JSON.parse(event.data));
      await new Promise((resolve) => { socket.onopen = resolve; });
      await new Promise((resolve) => setTimeout(resolve, 100));  // the hello, the screen, the roles
      socket.send(JSON.stringify({ v: 1, t: 'take' }));
      for (const text of ['not json', '[1]', '{"t":"press","key":"1"}', '{"v":2,"t":"press","key":"1"}',
        '{"v":1,"t":"jump"}', '{"v":1,"t":"press","key":"ENTERX"}', '{"v":1,"t":"press","key":"\\u0007"}',
        '{"v":1,"t":"host","key":"Hyper"}', '{"v":1,"t":"scan","code":""}', '{"v":1,"t":"scan","code":"1","symbology":256}',
        '{"v":1,"t":"scan","code":"\\\\x00"}', `{"v":1,"t":"clock","change":"${'+1h'.repeat(20)}"}`])
        socket.send(text);
      await new Promise((resolve) => setTimeout(resolve, 300));
      const refused = messages.filter((m) => m.t === 'refused').map((m) => m.text);
      const closed = new Promise((resolve) => { socket.onclose = (event) => resolve(event.code); });
      socket.send(JSON.stringify({ v: 1, t: 'scan', code: 'x'.repeat(2000) }));
      return { refused, closedWith: await closed };
    });
    assert.equal(answers.refused.length, 12, answers.refused.join('\n'));
    assert.ok(answers.refused.includes('protocol version 1 expected'));
    assert.equal(answers.closedWith, 1009, 'a message over the limit closes the socket as too big');
    await page.$eval('#take', (button) => button.click());
    await w.press(page, '3');
    await w.untilRow(page, 1, '3');
  } finally {
    await browser.close();
  }
}));

test('at most 16 pages watch at once', () => withWeb('0', async (web, url) => {
  const origin = `http://127.0.0.1:${url.port}`;
  const open = [];
  const statuses = [];
  for (let i = 0; i < 17; ++i) {
    const target = new URL(origin + '/ws');
    statuses.push(await new Promise((resolve) => {
      const req = http.request({ host: target.hostname, port: target.port, path: '/ws', headers: {
        Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', Origin: origin,
        'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64') } });
      req.on('upgrade', (response, socket) => {
        open.push(socket);
        resolve(response.statusCode);
      });
      req.on('response', (response) => resolve(response.statusCode));
      req.end();
    }));
  }
  open.forEach((socket) => socket.destroy());
  assert.deepEqual(statuses, [...Array(16).fill(101), 503]);
}));
