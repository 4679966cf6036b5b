// What the tests of dcterm --web share: dcterm started on a free port, a
// headless chromium of Debian's (puppeteer-core drives it), the page's display
// read as text, and headless replays of a recording.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { once } = require('node:events');

const DCTERM = process.env.DCTERM || path.join(__dirname, '../../build/src/dcterm');
const EXAMPLES = path.join(__dirname, '../../examples');

// The first of the names on PATH, or null.
function onPath(...names) {
  for (const name of names) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch { /* not here */ }
    }
  }
  return null;
}

const chromiumPath = () => onPath('chromium', 'chromium-browser');

function scratch(prefix = 'dcterm-web-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// dcterm --web on a free port; resolves once it announced the page's address.
async function startWeb(args) {
  const child = spawn(DCTERM, ['--web', ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  const exited = once(child, 'exit').then(([code, signal]) => ({ code, signal, stderr }));
  const url = await new Promise((resolve, reject) => {
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const announced = /the terminal is at (http:\/\/\S+)\n/.exec(stderr);
      if (announced) resolve(announced[1]);
    });
    exited.then(({ code }) => reject(new Error(`dcterm ended (${code}) before listening:\n${stderr}`)));
  });
  return { child, url, exited, stderr: () => stderr };
}

// Ends a dcterm --web (if still running) and fails on a sanitizer's report in its stderr.
async function stopWeb(web) {
  web.child.kill();
  const { stderr } = await web.exited;
  if (/Sanitizer|runtime error:/.test(stderr)) throw new Error(`dcterm reported:\n${stderr}`);
}

async function launchBrowser() {
  const puppeteer = require('puppeteer-core');
  const userDataDir = scratch('dcterm-chromium-');
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--headless'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, userDataDir });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(userDataDir, { recursive: true, force: true, maxRetries: 5 });
  };
  return browser;
}

// Waits until the function is true in the page, looked at on each change of
// the page (animation frames stop in a page that is not in front).
const until = (page, fn, ...args) => page.waitForFunction(fn, { timeout: 10000, polling: 'mutation' }, ...args);

// A page of the terminal, its first screen shown.
async function openTerminal(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 800 });
  await page.goto(url);
  await until(page, () => Number(document.getElementById('display').dataset.screen) > 0);
  return page;
}

// A key of the page's keypad pressed (as a click in the page: a page that is
// not in front takes no input events).
const press = (page, key) => page.$eval(`#keypad button[data-key="${key}"]`, (button) => button.click());

// The display's 8 rows as text.
const displayRows = (page) => page.$$eval('#display .row', (rows) => rows.map((row) => row.textContent));

// Waits until row `row` of the display reads text.
async function untilRow(page, row, text) {
  try {
    await page.waitForFunction((r, t) => document.querySelectorAll('#display .row')[r].textContent.startsWith(t),
      { timeout: 10000, polling: 'mutation' }, row, text);
  } catch {
    throw new Error(`row ${row} never read '${text}':\n${(await displayRows(page)).join('\n')}`);
  }
}

const screenCount = (page) => page.$eval('#display', (d) => Number(d.dataset.screen));

// Runs dcterm headless; gives the status and the last screen of --screens as rows.
function replay(args) {
  const out = path.join(scratch('dcterm-replay-'), 'screens');
  let status = 0;
  try {
    execFileSync(DCTERM, [...args, '--screens', out], { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (error) {
    status = error.status;
  }
  const screens = fs.readFileSync(out, 'utf8').split(/^screen \d+\n/m).filter(Boolean);
  const last = screens[screens.length - 1].split('\n').filter((line) => line.startsWith('|'));
  return { status, rows: last.map((line) => line.slice(1, -1)) };
}

module.exports = {
  DCTERM, EXAMPLES, chromiumPath, scratch, startWeb, stopWeb, launchBrowser, until, openTerminal, press, displayRows, untilRow, screenCount,
  replay,
};
