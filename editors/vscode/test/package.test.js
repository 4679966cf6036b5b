// The extension as packaged by the packaging tool (vsce, a pinned
// development dependency): the files in the .vsix and its manifest.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

const HERE = path.join(__dirname, '..');
const VSCE = path.join(HERE, 'node_modules/.bin/vsce');

// The entries of a zip file from its central directory: name -> contents.
function unzip(file) {
  const zip = fs.readFileSync(file);
  const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(end >= 0, 'a zip file');
  const count = zip.readUInt16LE(end + 10);
  let at = zip.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; ++i) {
    assert.strictEqual(zip.readUInt32LE(at), 0x02014b50, 'a central directory entry');
    const method = zip.readUInt16LE(at + 10);
    const size = zip.readUInt32LE(at + 20);
    const nameLength = zip.readUInt16LE(at + 28);
    const extra = zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const data = zip.subarray(start, start + size);
    entries.set(name, () => (method === 8 ? zlib.inflateRawSync(data) : data));
    at += 46 + nameLength + extra;
  }
  return entries;
}

// The .vsix of the build's vsix target (VSIX, as ctest sets it), or one packaged here.
function vsixFile(t) {
  if (process.env.VSIX) return process.env.VSIX;
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'dcterm-vsix-'));
  t.after(() => fs.rmSync(out, { recursive: true, force: true }));
  const vsix = path.join(out, 'dcterm-macro.vsix');
  execFileSync(VSCE, ['package', '--allow-missing-repository', '-o', vsix], { cwd: HERE, stdio: 'pipe' });
  return vsix;
}

test('the .vsix holds the extension, its runtime dependency and nothing of the tests or the tools', (t) => {
  const vsix = vsixFile(t);
  execFileSync(process.execPath, ['--check', path.join(HERE, 'extension.js')]);
  const entries = unzip(vsix);
  const names = [...entries.keys()];
  for (const name of ['extension/extension.js', 'extension/lib/executables.js', 'extension/lib/junit.js',
    'extension/package.json', 'extension/LICENSE.txt', 'extension/language-configuration.json',
    'extension/test-language-configuration.json', 'extension/snippets/dcm.json', 'extension/snippets/dcterm-test.json',
    'extension/syntaxes/dcm.tmLanguage.json', 'extension/syntaxes/dcterm-test.tmLanguage.json',
    'extension/node_modules/vscode-languageclient/node.js', 'extension.vsixmanifest'])
    assert.ok(names.includes(name), `${name} is packaged`);
  for (const name of names) {
    assert.ok(!name.startsWith('extension/test/'), `${name}: no tests`);
    assert.ok(!name.includes('node_modules/@vscode/vsce'), `${name}: no packaging tool`);
  }

  const manifest = JSON.parse(entries.get('extension/package.json')());
  const contributes = manifest.contributes;
  const packaged = (file) => names.includes(path.posix.join('extension', file));
  assert.ok(packaged(manifest.main), 'main is packaged');
  for (const item of [...contributes.grammars, ...contributes.snippets, ...contributes.languages.filter((l) => l.configuration)])
    assert.ok(packaged(item.path || item.configuration), `${item.path || item.configuration} is packaged`);
  const debuggerEntry = contributes.debuggers.find((d) => d.type === 'dcterm');
  assert.strictEqual(debuggerEntry.program, undefined, 'no program that VS Code would look for in the extension folder');
  assert.deepStrictEqual(Object.keys(contributes.configuration.properties).sort(), ['dcterm.path', 'dctool.path']);
  const matcher = contributes.problemMatchers.find((m) => m.name === 'dctool');
  const line = 'shop/stock.dcm:12:9: warning: label \'spare\' is never used';
  const match = new RegExp(matcher.pattern.regexp).exec(line);
  assert.deepStrictEqual([match[matcher.pattern.file], match[matcher.pattern.line], match[matcher.pattern.column],
    match[matcher.pattern.severity], match[matcher.pattern.message]],
  ['shop/stock.dcm', '12', '9', 'warning', 'label \'spare\' is never used']);
  assert.deepStrictEqual(contributes.languages.map((l) => [l.id, l.extensions]), [['dcm', ['.dcm']], ['dcterm-test', ['.test']]]);
  assert.ok(manifest.activationEvents.includes('onDebugResolve:dcterm'));
});
