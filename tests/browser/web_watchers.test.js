// Several pages on one terminal: a late joiner sees the screen at once, only
// the key holder types, another page takes the keys over; the beep reaches
// every page; a key's round trip from the page to the new display is timed.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const fs = require('node:fs');
const w = require('./web_support');

const PROGRAM = path.join(__dirname, 'echo.dcm');

async function withEcho(run, options = []) {
  const root = w.scratch();
  fs.writeFileSync(path.join(root, 'keys'), 'b F1   # the key map of --keymap applies to the page\n');
  const web = await w.startWeb(['0', '--program', PROGRAM, '--disk', root, ...options.map((o) => o.replace('DISK', root))]);
  const browser = await w.launchBrowser();
  try {
    await run(browser, web);
  } finally {
    await browser.close();
    await w.stopWeb(web);
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const roleText = (page) => page.$eval('#role-text', (r) => r.textContent);

test('a second page watches the same screen, types only once it took the keys over, and gives them back as it closes', () => withEcho(async (browser, web) => {
  const first = await w.openTerminal(browser, web.url);
  await w.press(first, '4');
  await w.untilRow(first, 1, '4');
  const second = await w.openTerminal(browser, web.url);
  assert.deepEqual(await w.displayRows(second), await w.displayRows(first), 'the late joiner sees the screen at once');
  await w.until(second, () => document.getElementById('role-text').textContent.startsWith('view only'));
  assert.match(await roleText(first), /^you hold the keys \(2 pages watch\)$/);

  await second.bringToFront();
  await w.press(second, '7');
  await second.keyboard.press('8');
  await w.until(second, () => document.getElementById('message').textContent.includes('view only'));
  await w.press(first, '5');
  await w.untilRow(second, 1, '45');

  await second.$eval('#take', (button) => button.click());
  await w.until(first, () => document.getElementById('role-text').textContent.startsWith('view only'));
  await second.keyboard.press('6');
  await w.untilRow(first, 1, '456');
  assert.equal(await second.$eval('#take', (b) => b.hidden), true);
  assert.equal(await first.$eval('#take', (b) => b.hidden), false);
  // The holder leaves: the keys go back to the page that watched longest.
  await second.close();
  await w.until(first, () => document.getElementById('role-text').textContent === 'you hold the keys');
  await w.press(first, '7');
  await w.untilRow(first, 1, '4567');
}));

test('the beep flashes the status line of every page (F1 from a key of --keymap)', () => withEcho(async (browser, web) => {
  const pages = [await w.openTerminal(browser, web.url), await w.openTerminal(browser, web.url)];
  const flashed = pages.map((page) => w.until(page, () => document.getElementById('status').classList.contains('alert')));
  await pages[0].bringToFront();
  await pages[0].keyboard.press('b');
  await Promise.all(flashed);
  assert.equal((await w.displayRows(pages[1]))[1].trim(), '', 'b went to the terminal as F1, not as a letter');
}, ['--keymap', 'DISK/keys']));

test("a key's round trip from the page to the new display (median of 100)", () => withEcho(async (browser, web) => {
  const page = await w.openTerminal(browser, web.url);
  await w.press(page, '1');
  await w.untilRow(page, 1, '1');
  const times = await page.evaluate(async () => {
    const display = document.getElementById('display');
    const next = (before) => new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (Number(display.dataset.screen) > before) {
          observer.disconnect();
          resolve();
        }
      });
      observer.observe(display, { attributes: true });
    });
    const result = [];
    for (let i = 0; i < 100; ++i) {
      const key = document.querySelector(`#keypad button[data-key="${i % 2 ? '1' : 'CLR'}"]`);
      const shown = next(Number(display.dataset.screen));
      const start = performance.now();
      key.click();
      await shown;
      result.push(performance.now() - start);
    }
    return result;
  });
  times.sort((a, b) => a - b);
  const median = (times[49] + times[50]) / 2;
  const GOAL_MS = 5;
  console.log(`key round trip, page to new display: median ${median.toFixed(2)} ms beside the goal of ${GOAL_MS} ms ` +
    `(ratio ${(median / GOAL_MS).toFixed(2)}); fastest ${times[0].toFixed(2)} ms, slowest ${times[99].toFixed(2)} ms`);
  assert.equal(times.length, 100);
}));
