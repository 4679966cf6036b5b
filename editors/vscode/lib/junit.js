// The JUnit XML that `dcterm test --junit -` writes, read into test results:
// one testcase per .test file, its file attribute the path as given, a
// failure element with the message when it failed.
'use strict';
const path = require('node:path');

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function decode(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, name) => {
    if (name[0] === '#') {
      const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return Number.isFinite(code) && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return ENTITIES[name] ?? whole;
  });
}

function attributes(text) {
  const result = {};
  for (const match of text.matchAll(/([A-Za-z_][\w.-]*)\s*=\s*"([^"]*)"/g)) result[match[1]] = decode(match[2]);
  return result;
}

// [{ classname, name, file, seconds, failure: null | { message, text } }]
function parseJUnit(xml) {
  const cases = [];
  const pattern = /<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g;
  for (const match of xml.matchAll(pattern)) {
    const a = attributes(match[1]);
    const body = match[3] || '';
    const failure = /<(failure|error)\b([^>]*?)(\/>|>([\s\S]*?)<\/\1>)/.exec(body);
    cases.push({
      classname: a.classname || '',
      name: a.name || '',
      file: a.file || '',
      seconds: a.time === undefined ? undefined : Number(a.time),
      failure: failure ? { message: attributes(failure[2]).message || '', text: decode(failure[4] || '') } : null,
    });
  }
  return cases;
}

// Each result with the absolute path of its .test file, given the folder the
// run started in, for matching to the test items (whose ids are those paths).
function resultsByFile(xml, cwd) {
  const results = new Map();
  for (const result of parseJUnit(xml)) results.set(path.resolve(cwd, result.file), result);
  return results;
}

// The tree of test items for .test files: a folder item for each folder below
// the root that holds one, the files under it. [{ id, label, file?, children }]
function testTree(root, files) {
  const top = { children: new Map() };
  for (const file of [...files].sort()) {
    const parts = path.relative(root, file).split(path.sep);
    let node = top;
    let dir = root;
    for (const folder of parts.slice(0, -1)) {
      dir = path.join(dir, folder);
      if (!node.children.has(folder)) node.children.set(folder, { id: dir, label: folder, children: new Map() });
      node = node.children.get(folder);
    }
    const label = parts[parts.length - 1].replace(/\.test$/, '');
    node.children.set(label + '.test', { id: file, label, file, children: new Map() });
  }
  const plain = (node) => [...node.children.values()].map((c) => ({ ...c, children: plain(c) }));
  return plain(top);
}

module.exports = { parseJUnit, resultsByFile, testTree };
