// dcterm test's JUnit XML read into results and test items: from a real run
// of dcterm on a passing and a failing test, and from escapes a message may hold.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { parseJUnit, resultsByFile, testTree } = require('../lib/junit');

const DCTERM = process.env.DCTERM;

function workspace() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'dcterm-junit-'));
  fs.mkdirSync(path.join(root, 'shop/more'), { recursive: true });
  fs.writeFileSync(path.join(root, 'shop/hello.dcm'), '        CLEAR\n        TEXT    0, 0, "Hello"\n        WAITKEY\n        END\n');
  fs.writeFileSync(path.join(root, 'shop/greets.test'), 'program hello.dcm\n\nexpect-row 0 Hello\nENTER\n');
  fs.writeFileSync(path.join(root, 'shop/more/wrong.test'), 'program ../hello.dcm\n\nexpect-row 0 Goodbye <&>\nENTER\n');
  return root;
}

test('the results of a real run, by file, and the tree of its test items', { skip: !DCTERM && 'DCTERM is not set' }, (t) => {
  const root = workspace();
  t.after(() => fs.rmSync(root, { recursive: true, force: true }));
  let xml;
  try {
    xml = execFileSync(DCTERM, ['test', '--junit', '-', 'shop'], { cwd: root, stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (failed) {
    xml = failed.stdout;  // a failing test makes the status 1
  }
  const results = resultsByFile(String(xml), root);
  assert.deepStrictEqual([...results.keys()].sort(),
    [path.join(root, 'shop/greets.test'), path.join(root, 'shop/more/wrong.test')]);
  assert.strictEqual(results.get(path.join(root, 'shop/greets.test')).failure, null);
  const failure = results.get(path.join(root, 'shop/more/wrong.test')).failure;
  assert.ok(failure, 'the failing test has a failure');
  assert.match(failure.message, /Goodbye <&>/);
  assert.ok(failure.text.startsWith(failure.message), 'the whole message begins with its first line');

  const files = [...results.keys()];
  const shape = (nodes) => nodes.map((n) => (n.file ? `${n.label}=${path.relative(root, n.id)}` : [n.label, shape(n.children)]));
  assert.deepStrictEqual(shape(testTree(root, files)), [['shop', ['greets=shop/greets.test', ['more', ['wrong=shop/more/wrong.test']]]]]);
});

test('escapes in names and messages are read back; a case without a file attribute keeps an empty one', () => {
  const xml = '<testsuites><testsuite name="dcterm">' +
    '<testcase classname="a.b" name="x &amp; y" file="a/b/x &amp; y.test" time="0.250"/>' +
    '<testcase classname="a" name="z">\n  <failure message="row 0 shows &quot;&lt;&#x41;&#66;&gt;&quot;">row 0\nsecond &apos;line&apos;</failure>\n</testcase>' +
    '</testsuite></testsuites>';
  assert.deepStrictEqual(parseJUnit(xml), [
    { classname: 'a.b', name: 'x & y', file: 'a/b/x & y.test', seconds: 0.25, failure: null },
    { classname: 'a', name: 'z', file: '', seconds: undefined,
      failure: { message: 'row 0 shows "<AB>"', text: "row 0\nsecond 'line'" } },
  ]);
});
