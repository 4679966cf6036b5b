// The stock sample in a browser: capture by scan, keypad and keyboard, a
// change of the clock, send, then switched off from the page. The recording
// of the session replays headless to the same screen, DATA and sent bytes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const w = require('./web_support');

const PROGRAM = path.join(w.EXAMPLES, 'stock', 'stock.dcm');
const CLOCK = '2024-03-07T14:05:09';

function freshDisk(root, name) {
  const disk = path.join(root, name);
  fs.mkdirSync(disk);
  fs.copyFileSync(path.join(w.EXAMPLES, 'stock', 'disk', 'ART'), path.join(disk, 'ART'));
  return disk;
}

test('capture and send in the page; the recording replays headless to the same screen and DATA', async () => {
  const root = w.scratch();
  const disk = freshDisk(root, 'disk');
  const recording = path.join(root, 'session.script');
  const sent = path.join(root, 'sent');
  const web = await w.startWeb(['0', '--program', PROGRAM, '--disk', disk, '--clock', CLOCK, '--record', recording,
    '--serial-out', sent]);
  const browser = await w.launchBrowser();
  try {
    const page = await w.openTerminal(browser, web.url);
    await w.untilRow(page, 0, 'Stock taking');
    await page.keyboard.press('Enter');  // Capture, from the computer's keyboard
    await w.untilRow(page, 0, 'Article:');
    await page.type('#scan-code', '4006381333931');
    await page.click('#scan-form button');
    await w.untilRow(page, 2, 'Pencil HB');
    assert.match(await page.$eval('#status-text', (s) => s.textContent), /scanned 4006381333931/);
    await page.click('#keypad button[data-key="5"]');
    await page.click('#keypad button[data-key="ENTER"]');
    await w.untilRow(page, 6, 'Total   5');
    // An article typed on the keypad, its quantity left at 1
    for (const digit of '4000000000013') await page.click(`#keypad button[data-key="${digit}"]`);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await w.untilRow(page, 6, 'Total   6');
    await page.keyboard.press('Tab');
    await w.until(page, () => document.getElementById('status-text').textContent === 'Tab is no terminal key');
    await page.type('#clock-change', '+1x');
    await page.keyboard.press('Enter');
    await w.until(page, () => document.getElementById('clock-problem').textContent === 'not a moment, +1h/-10m or host');
    await page.type('#clock-change', '+1d');
    await page.keyboard.press('Enter');
    await w.until(page, () => document.getElementById('status-text').textContent.includes('clock set to'));
    assert.match(await page.$eval('#status-text', (s) => s.textContent), /clock set to 2024-03-08 14:05:/);
    assert.match(await page.$eval('#clock-shown', (s) => s.textContent), /^2024-03-08 14:05:\d\d \(standing\)$/);
    await page.keyboard.press('Escape');  // F4: back to the menu
    await w.untilRow(page, 0, 'Stock taking');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');  // Send data
    await w.untilRow(page, 1, 'Sent');
    const shown = await w.displayRows(page);
    await page.click('#off');
    const ended = await web.exited;
    assert.equal(ended.code, 0, ended.stderr);
    await w.until(page, () => document.getElementById('connection').textContent.includes('exit status 0'));

    const again = freshDisk(root, 'replay');
    const replayed = w.replay(['--script', recording, '--program', PROGRAM, '--disk', again, '--clock', CLOCK,
      '--serial-out', path.join(root, 'sent-again')]);
    assert.equal(replayed.status, 3, 'the replay stops at the wait where the page switched off');
    assert.deepEqual(replayed.rows, shown);
    assert.equal(fs.readFileSync(path.join(again, 'DATA'), 'utf8'), fs.readFileSync(path.join(disk, 'DATA'), 'utf8'));
    assert.deepEqual(fs.readFileSync(path.join(root, 'sent-again')), fs.readFileSync(sent));
    assert.match(fs.readFileSync(recording, 'utf8'), /^scan 4006381333931 0$/m);
  } finally {
    await browser.close();
    await w.stopWeb(web);
    fs.rmSync(root, { recursive: true, force: true });
  }
});
