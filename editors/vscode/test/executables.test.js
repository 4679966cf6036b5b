// Where the extension finds dcterm and dctool, on a real folder tree.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { resolveExecutable } = require('../lib/executables');

function tree() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'dcterm-ext-'));
  const put = (file, mode) => {
    fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    fs.writeFileSync(path.join(root, file), '#!/bin/sh\n', { mode });
    return path.join(root, file);
  };
  put('a/dcterm', 0o644);                 // not executable
  fs.mkdirSync(path.join(root, 'b/dcterm'), { recursive: true });  // a folder
  put('c/dcterm', 0o755);
  put('d/dcterm', 0o755);
  put('work/tools/dcterm', 0o755);
  return root;
}

test('a setting is used as it is, expanded; PATH is searched in order for the first executable file', (t) => {
  const root = tree();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  const envPath = ['', 'a', 'b', 'c', 'd'].map((d) => d && path.join(root, d)).join(path.delimiter);
  const work = path.join(root, 'work');
  const cases = [
    ['PATH: the first executable file', { envPath }, { path: path.join(root, 'c/dcterm') }],
    ['an absolute setting', { setting: path.join(root, 'd/dcterm'), envPath }, { path: path.join(root, 'd/dcterm') }],
    ['a setting relative to the workspace folder', { setting: 'tools/dcterm', workspaceFolder: work },
      { path: path.join(work, 'tools/dcterm') }],
    ['${workspaceFolder} in a setting', { setting: '${workspaceFolder}/tools/dcterm', workspaceFolder: work },
      { path: path.join(work, 'tools/dcterm') }],
    ['a setting to a file that is not executable is not passed over for PATH',
      { setting: path.join(root, 'a/dcterm'), settingName: 'dcterm.path', envPath },
      { error: `dcterm.path is set to ${path.join(root, 'a/dcterm')}, which is no executable file` }],
    ['nothing on PATH', { settingName: 'dcterm.path', envPath: path.join(root, 'a') },
      { error: 'dcterm was not found on PATH; set dcterm.path to its full path' }],
  ];
  for (const [what, options, expected] of cases) assert.deepStrictEqual(resolveExecutable('dcterm', options), expected, what);
});

test('~ in a setting is the home folder', () => {
  const seen = [];
  resolveExecutable('dctool', { setting: '~/bin/dctool', check: (file) => seen.push(file) });
  assert.deepStrictEqual(seen, [path.join(os.homedir(), 'bin/dctool')]);
});
