// The collector's status page in headless chromium: after real transfers
// (dctool send over TCP, and a rejected one with markup in it) the table
// matches the database, refreshes itself without a reload, shows markup as
// text, fits a phone, and its screenshot has the expected size and colours.
// Exit 0 passed, 1 failed, 77 skipped (a part missing, unless DCTERM_REQUIRE_ALL=1).
"use strict";

const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");

const kViewport = { width: 390, height: 844 };  // a phone
const kSiteName = "<b>site</b>";

function skip(reason) {
  console.log("skipped: " + reason);
  process.exit(process.env.DCTERM_REQUIRE_ALL === "1" ? 1 : 77);
}

function onPath(program) {
  for (const folder of (process.env.PATH || "").split(":")) {
    const candidate = path.join(folder, program);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  return null;
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The collector, with its log read as it comes.
function startCollector(dctool, dir) {
  const child = spawn(dctool, ["collect", "--inbox", path.join(dir, "inbox"), "--listen", "0", "--http", "0",
                               "--name", kSiteName], { stdio: ["ignore", "ignore", "pipe"] });
  const collector = { child, log: "" };
  child.stderr.on("data", (data) => { collector.log += data.toString("latin1"); });
  collector.waitFor = (pattern, ms = 20000) => new Promise((resolve, reject) => {
    const started = Date.now();
    const look = () => {
      const found = collector.log.match(pattern);
      if (found) return resolve(found);
      if (Date.now() - started > ms) return reject(new Error("no " + pattern + " in:\n" + collector.log));
      setTimeout(look, 20);
    };
    look();
  });
  return collector;
}

function sendRaw(port, bytes) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.end(Buffer.from(bytes, "latin1")));
    socket.on("close", resolve);
    socket.on("error", reject);
  });
}

function databaseRows(file) {
  const sql = "SELECT source, count(*) AS transfers, " +
    "sum(status IN ('checksum', 'incomplete')) AS rejected FROM transfers GROUP BY source ORDER BY source";
  return JSON.parse(execFileSync("sqlite3", ["-json", "-readonly", file, sql]).toString() || "[]");
}

// The log names earlier transfers too (a duplicate names its first): waits
// for the database itself to hold count transfers, at most ten seconds.
async function transfersRecorded(dir, count) {
  for (let tries = 0; tries < 200; ++tries) {
    const rows = databaseRows(path.join(dir, "inbox", "collect.sqlite"));
    if (rows.reduce((sum, row) => sum + row.transfers, 0) >= count) return;
    await new Promise((done) => setTimeout(done, 50));
  }
}

// The pixels of an 8-bit RGB or RGBA PNG.
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      check(body[8] === 8 && (body[9] === 2 || body[9] === 6), "PNG not 8-bit RGB(A)");
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = left + up - corner;
      const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      pixels[y * stride + x] = (value + predicted) & 255;
    }
  }
  return { width, height, pixel: (x, y) => Array.from(pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)) };
}

async function main() {
  const dctool = process.env.DCTOOL;
  check(dctool && fs.existsSync(dctool), "DCTOOL does not name the built dctool");
  const chromium = onPath("chromium") || onPath("chromium-browser");
  if (!chromium) skip("chromium is not on PATH (Debian's chromium)");
  if (!onPath("sqlite3")) skip("sqlite3 is not on PATH (Debian's sqlite3)");
  let puppeteer;
  try {
    puppeteer = require("puppeteer-core");
  } catch {
    skip("puppeteer-core is not installed: npm ci in tests/browser");
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "dcterm-collect-page-"));
  const collector = startCollector(dctool, dir);
  let browser, userDataDir;
  try {
    const port = Number((await collector.waitFor(/listening on 127\.0\.0\.1:(\d+)/))[1]);
    const served = await collector.waitFor(/status page on http:\/\/127\.0\.0\.1:(\d+)\/|built without HTTP/);
    if (!served[1]) skip("dctool was built without HTTP (Boost.Beast)");
    const http = Number(served[1]);
    const file = path.join(dir, "goods.txt");
    fs.writeFileSync(file, "4001;12\r\n4002;3\r\n");
    for (let i = 0; i < 2; ++i) execFileSync(dctool, ["send", file, "--line", "tcp:127.0.0.1:" + port]);
    const hostile = "<img src=x onerror=window.pwned=1>";
    await sendRaw(port, "x\r\n\x02" + hostile + "\x02");
    await collector.waitFor(/(transfer \d+[^]*){3}/);
    await transfersRecorded(dir, 3);

    userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "dcterm-collect-chromium-"));
    const args = ["--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--no-first-run"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir });
    const page = await browser.newPage();
    await page.setViewport({ ...kViewport, deviceScaleFactor: 1 });
    await page.goto("http://127.0.0.1:" + http + "/", { waitUntil: "load" });
    await page.evaluate(() => { window.loadedOnce = true; });
    const rowsOf = () => page.$$eval("#sources tbody tr", (rows) => rows.map((row) =>
      Object.fromEntries(Array.from(row.cells, (td) => [td.dataset.label, td.textContent]))));
    const waitForRows = async (expected) => {
      await page.waitForFunction((n) => document.querySelectorAll("#sources tbody tr").length === n &&
        Number(document.body.dataset.updates) > 0, { timeout: 20000 }, expected.length);
      await page.waitForFunction((want) => {
        const cells = Array.from(document.querySelectorAll("#sources tbody tr"), (r) => r.cells[4].textContent);
        return JSON.stringify(cells) === JSON.stringify(want);
      }, { timeout: 20000 }, expected.map((r) => String(r.transfers)));
    };
    const compare = async () => {
      const expected = databaseRows(path.join(dir, "inbox", "collect.sqlite"));
      await waitForRows(expected);
      const shown = (await rowsOf()).sort((a, b) => (a.Source < b.Source ? -1 : 1));
      check(shown.length === expected.length, "rows: " + JSON.stringify(shown));
      expected.forEach((row, i) => {
        check(shown[i].Source === row.source, "source " + shown[i].Source + " vs " + row.source);
        check(shown[i].All === String(row.transfers), "count of " + row.source);
        check(shown[i].Rejected === String(row.rejected), "rejected of " + row.source);
        check(shown[i].Today === String(row.transfers), "today of " + row.source);
      });
      return expected;
    };
    const first = await compare();
    // Every connection from this machine is one terminal: its peer's address.
    check(first.length === 1 && first[0].source === kSiteName + ":127.0.0.1" && first[0].transfers === 3 &&
          first[0].rejected === 1, JSON.stringify(first));

    // A transfer after the page loaded shows up without a reload.
    execFileSync(dctool, ["send", file, "--line", "tcp:127.0.0.1:" + port]);
    await transfersRecorded(dir, 4);
    const after = await compare();
    check(after.length === 1 && after[0].transfers === 4, "the fourth transfer: " + JSON.stringify(after));
    check(await page.evaluate(() => window.loadedOnce === true), "the page was reloaded");

    // Markup that came from the line and the name is text, never elements.
    const reason = await page.$eval("#rejected tbody tr td:nth-child(4)", (td) => td.textContent);
    check(reason.includes(hostile), "reason: " + reason);
    check(await page.evaluate(() => document.querySelector("main img, main b") === null && window.pwned === undefined),
          "markup from a line became an element");
    check(await page.$eval("#database", (p) => p.textContent) === "database: ok", "database state");
    check(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), "wider than a phone");

    // The screenshot: its size, the header's colour and the database's badge.
    const shot = path.join(process.env.SCREENSHOT_DIR || os.tmpdir(), "collect_status_page.png");
    await page.screenshot({ path: shot });
    const image = decodePng(fs.readFileSync(shot));
    check(image.width === kViewport.width && image.height === kViewport.height, "size " + image.width + "x" + image.height);
    const badge = await page.$eval("#database", (p) => { const r = p.getBoundingClientRect(); return [r.x, r.y]; });
    const heading = await page.$eval("main h2", (h) => { const r = h.getBoundingClientRect(); return [r.right - 2, r.y + r.height / 2]; });
    const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) <= 2);
    for (const [name, x, y, want] of [["header", 2, 2, [0x1d, 0x35, 0x57]],
                                      ["database badge", badge[0] + 2, badge[1] + 2, [0x2e, 0x7d, 0x32]],
                                      ["page", heading[0], heading[1], [255, 255, 255]]]) {
      const got = image.pixel(Math.round(x), Math.round(y));
      check(near(got, want), name + " at " + x + "," + y + " is " + got + ", not " + want);
    }
    console.log("ok: 3 then 4 transfers of the source match the database; screenshot " + shot);
  } finally {
    if (browser) await browser.close();
    collector.child.kill("SIGTERM");
    await new Promise((resolve) => (collector.child.exitCode !== null ? resolve() : collector.child.on("exit", resolve)));
    for (const folder of [dir, userDataDir]) if (folder) fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (error) => {
  console.error("FAILED: " + (error && error.stack ? error.stack : error));
  process.exit(1);
});
