// The display as the page draws it: the stock sample's menu (its highlight
// and the glyphs of the key hints) against a screenshot kept in the tests,
// pixel by pixel with a small tolerance. DCTERM_UPDATE_SCREENSHOTS=1 writes
// the screenshot anew.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const w = require('./web_support');

const PROGRAM = path.join(w.EXAMPLES, 'stock', 'stock.dcm');
const KEPT = path.join(__dirname, 'web_display_menu.png');
const CHANNEL_TOLERANCE = 48;  // of 255: anti-aliasing may differ a little
const PIXEL_TOLERANCE = 0.01;  // the share of pixels that may differ beyond it

// Compares two PNG images in the browser: their sizes and how many pixels differ.
async function comparePngs(browser, first, second, tolerance) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (a, b, t) => {
      const load = (data) => new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = reject;
        image.src = `data:image/png;base64,${data}`;
      });
      const pixels = (image) => {
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
      };
      const [x, y] = [await load(a), await load(b)];
      if (x.width !== y.width || x.height !== y.height) return { sizes: [[x.width, x.height], [y.width, y.height]] };
      const [p, q] = [pixels(x), pixels(y)];
      let differing = 0;
      for (let i = 0; i < p.length; i += 4) {
        if ([0, 1, 2].some((c) => Math.abs(p[i + c] - q[i + c]) > t)) ++differing;
      }
      return { differing, total: p.length / 4 };
    }, first.toString('base64'), second.toString('base64'), tolerance);
  } finally {
    await page.close();
  }
}

test('the menu on the display matches the screenshot kept in the tests', async () => {
  const root = w.scratch();
  fs.copyFileSync(path.join(w.EXAMPLES, 'stock', 'disk', 'ART'), path.join(root, 'ART'));
  const web = await w.startWeb(['0', '--program', PROGRAM, '--disk', root, '--clock', '2024-03-07T14:05:09']);
  const browser = await w.launchBrowser();
  try {
    const page = await w.openTerminal(browser, web.url);
    await w.untilRow(page, 0, 'Stock taking');
    await page.keyboard.press('ArrowRight');
    await w.untilRow(page, 2, ' Send data');
    assert.equal((await w.displayRows(page))[7], ' ←→↵            ');
    const marked = await page.$$eval('#display .row:nth-child(3) .cell', (cells) => cells.map((c) => c.classList.contains('hl') ? '1' : '0').join(''));
    assert.equal(marked, '0111111111000000', 'the chosen item is highlighted');
    const shot = await (await page.$('#display')).screenshot();
    if (process.env.DCTERM_UPDATE_SCREENSHOTS === '1') fs.writeFileSync(KEPT, shot);
    const compared = await comparePngs(browser, shot, fs.readFileSync(KEPT), CHANNEL_TOLERANCE);
    assert.equal(compared.sizes, undefined, `sizes differ: ${JSON.stringify(compared.sizes)}`);
    assert.ok(compared.differing <= compared.total * PIXEL_TOLERANCE,
      `${compared.differing} of ${compared.total} pixels differ from ${path.basename(KEPT)}`);
  } finally {
    await browser.close();
    await w.stopWeb(web);
    fs.rmSync(root, { recursive: true, force: true });
  }
});
