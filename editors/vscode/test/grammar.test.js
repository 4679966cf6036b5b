// The .test grammar on the repository's own test files: every line that is
// not blank is one of the kinds the grammar colours.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const REPO = path.join(__dirname, '../../..');
const grammar = JSON.parse(fs.readFileSync(path.join(__dirname, '../syntaxes/dcterm-test.tmLanguage.json'), 'utf8'));
const patterns = grammar.patterns.map((p) => new RegExp(p.match));

function testFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : testFiles(file);
    return entry.name.endsWith('.test') ? [file] : [];
  });
}

test('each line of the shipped .test files is a kind the grammar knows', () => {
  const files = testFiles(path.join(REPO, 'examples'));
  assert.ok(files.length > 0, 'the examples have .test files');
  for (const file of files) {
    fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
      if (line.trim() === '') return;
      assert.ok(patterns.some((p) => p.test(line)), `${path.relative(REPO, file)}:${i + 1}: ${line}`);
    });
  }
});
