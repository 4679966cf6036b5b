// Runs the tests of dcterm --web (web_*.test.js) under node --test, or skips
// them (exit 77) when chromium or puppeteer-core is missing, unless
// DCTERM_REQUIRE_ALL=1 makes that a failure.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { chromiumPath } = require('./web_support');

function missing() {
  if (!chromiumPath()) return 'chromium is not on PATH';
  if (!fs.existsSync(path.join(__dirname, 'node_modules', 'puppeteer-core'))) return 'puppeteer-core is not installed (npm ci in tests/browser)';
  return null;
}

const why = missing();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(process.env.DCTERM_REQUIRE_ALL === '1' ? 1 : 77);
}
const tests = fs.readdirSync(__dirname).filter((name) => /^web_.*\.test\.js$/.test(name)).sort();
const run = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...tests], { cwd: __dirname, stdio: 'inherit' });
process.exit(run.status === null ? 1 : run.status);
