// dctool lsp driven by the protocol's client library, as VS Code's client
// drives a server: completion, references, rename, formatting and the
// outline, and the lifecycle around them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol');

const DCTOOL = process.env.DCTOOL || path.join(__dirname, '../../build/tools/dctool');
const INVENTORY = fs.readFileSync(path.join(__dirname, 'inventory.dcm'), 'utf8');
const URI = 'file:///project/inventory.dcm';

// One server per test: initialised, a document opened, shut down and exited
// whatever the test does; resolves to the server's exit status.
async function withServer(text, body) {
  const child = spawn(DCTOOL, ['lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const connection = lsp.createProtocolConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin));
  const published = [];
  connection.onNotification(lsp.PublishDiagnosticsNotification.type, (params) => published.push(params));
  connection.listen();
  try {
    const init = await connection.sendRequest(lsp.InitializeRequest.type,
      { processId: process.pid, rootUri: null, capabilities: {} });
    assert.strictEqual(init.capabilities.textDocumentSync.change, lsp.TextDocumentSyncKind.Full);
    await connection.sendNotification(lsp.InitializedNotification.type, {});
    await connection.sendNotification(lsp.DidOpenTextDocumentNotification.type,
      { textDocument: { uri: URI, languageId: 'dcm', version: 1, text } });
    await body(connection, published);
  } finally {
    await connection.sendRequest(lsp.ShutdownRequest.type);
    await connection.sendNotification(lsp.ExitNotification.type);
  }
  const status = await exited;
  connection.dispose();
  return status;
}

const at = (line, character) => ({ textDocument: { uri: URI }, position: { line, character } });
const spot = (range) => `${range.start.line}:${range.start.character}-${range.end.line}:${range.end.character}`;

// The text after the edits, which do not overlap (ASCII text: characters are bytes).
function applyEdits(text, edits) {
  const lines = text.split('\n');
  const sorted = [...edits].sort((a, b) => b.range.start.line - a.range.start.line ||
    b.range.start.character - a.range.start.character);
  for (const { range, newText } of sorted) {
    assert.strictEqual(range.start.line, range.end.line, 'edits of one line');
    const line = lines[range.start.line];
    lines[range.start.line] = line.slice(0, range.start.character) + newText + line.slice(range.end.character);
  }
  return lines.join('\n');
}

test('completion offers commands with their forms where a command goes, names in operands', async () => {
  const text = INVENTORY + 'extra:  \n        GOTO    \n';
  const status = await withServer(text, async (c) => {
    const words = await c.sendRequest(lsp.CompletionRequest.type, at(17, 8));
    const put = words.items.find((i) => i.label === 'PUTDATA');
    assert.ok(put, 'PUTDATA among the commands');
    assert.strictEqual(put.detail, 'PUTDATA table');
    assert.match(put.documentation, /record line/);
    assert.ok(!words.items.some((i) => i.label === 'start'), 'no labels where a command goes');

    const operands = await c.sendRequest(lsp.CompletionRequest.type, at(18, 16));
    const labels = operands.items.map((i) => i.label);
    for (const name of ['start', 'spare', 'done', 'extra', 'QTY', '1.1', '1.2', 'KEY_F4', 'FORMAT_PAD'])
      assert.ok(labels.includes(name), `${name} offered`);
    assert.ok(!labels.includes('TEXT'), 'no commands in operands');
    assert.strictEqual(labels.filter((l) => l === 'FORMAT_PAD').length, 1, 'a name of two sets once');
    assert.strictEqual(operands.items.find((i) => i.label === '1.2').detail,
      'field 1.2 of table 1: NUMERIC, format FORMAT_PAD, width 5, initially "0" (line 6)');
    assert.strictEqual(operands.items.find((i) => i.label === 'QTY').kind, lsp.CompletionItemKind.Constant);
  });
  assert.strictEqual(status, 0);
});

test('references of a label, an EQU name, a table and a field', async () => {
  await withServer(INVENTORY, async (c) => {
    const refs = async (line, character, includeDeclaration) =>
      (await c.sendRequest(lsp.ReferencesRequest.type, { ...at(line, character), context: { includeDeclaration } }))
        .map((l) => spot(l.range));
    assert.deepStrictEqual(await refs(14, 17, true), ['7:0-7:5', '14:16-14:21']);
    assert.deepStrictEqual(await refs(7, 2, false), ['14:16-14:21']);
    assert.deepStrictEqual(await refs(11, 31, true), ['2:0-2:3', '11:30-11:33']);
    // Table 1: the field 1.2 QTY names, its DATADEF, its FIELD lines, the field 1.1, its number in PUTDATA and STOREDATA.
    assert.deepStrictEqual(await refs(12, 16, true),
      ['2:16-2:19', '3:8-3:15', '4:8-4:13', '5:8-5:13', '9:38-9:41', '12:16-12:17', '13:18-13:19']);
    assert.deepStrictEqual(await refs(9, 39, true), ['4:8-4:13', '9:38-9:41']);
    assert.deepStrictEqual(await refs(8, 9, true), [], 'a command word has no references');
  });
});

test('rename of a label and of an EQU name, and the names it refuses', async () => {
  await withServer(INVENTORY, async (c) => {
    const prepared = await c.sendRequest(lsp.PrepareRenameRequest.type, at(14, 18));
    assert.deepStrictEqual(prepared, { range: { start: { line: 14, character: 16 }, end: { line: 14, character: 21 } },
      placeholder: 'start' });
    assert.strictEqual(await c.sendRequest(lsp.PrepareRenameRequest.type, at(12, 9)), null, 'not a command word');

    const edit = await c.sendRequest(lsp.RenameRequest.type, { ...at(2, 1), newName: 'COUNT' });
    const renamed = applyEdits(INVENTORY, edit.changes[URI]);
    assert.strictEqual(renamed, INVENTORY.replace('QTY     EQU', 'COUNT     EQU')
      .replace('KEYPAD, QTY', 'KEYPAD, COUNT'));

    const label = await c.sendRequest(lsp.RenameRequest.type, { ...at(16, 1), newName: 'finished' });
    assert.deepStrictEqual(label.changes[URI].map((e) => spot(e.range)), ['10:38-10:42', '16:0-16:4']);

    for (const [newName, message] of [['TEXT', /a name of the language/], ['spare', /already defined on line 16/],
      ['9lives', /is no name/], ['', /is no name/]])
      await assert.rejects(c.sendRequest(lsp.RenameRequest.type, { ...at(7, 1), newName }),
        (e) => e.code === lsp.ErrorCodes.InvalidParams && message.test(e.message), newName);
    await assert.rejects(c.sendRequest(lsp.RenameRequest.type, { ...at(9, 39), newName: 'x' }),
      /only a label or a name defined with EQU/);
  });
});

test('formatting puts words in the writer\'s columns and keeps the bytes; a source with errors is left alone', async () => {
  const messy = [
    '; header comment stays',
    'qty equ 1.2',
    '  datadef',
    '\tfield   alpha,format_pad,   13   ; the article',
    '   field numeric, FORMAT_PAD, 5, 0 = "0"',
    'start: clear',
    'start_of_a_long_name:   text 0,0, "a ; b"      ; comment',
    ' input 0, 1, keypad, qty',
    '      if result == KEY_F4 goto start_of_a_long_name',
    '\tgoto start',
    '',
  ].join('\n');
  // A comment stays at its column where the code ends before it, else one space after the code.
  const tidy = [
    '; header comment stays',
    'qty     EQU       1.2',
    '        DATADEF',
    '        FIELD     alpha,format_pad,   13 ; the article',
    '        FIELD     numeric, FORMAT_PAD, 5, 0 = "0"',
    'start:  CLEAR',
    'start_of_a_long_name: TEXT      0,0, "a ; b"   ; comment',
    '        INPUT     0, 1, keypad, qty',
    '        IF        result == KEY_F4 goto start_of_a_long_name',
    '        GOTO      start',
    '',
  ].join('\n');
  await withServer(messy, async (c) => {
    const options = { tabSize: 8, insertSpaces: true };
    const edits = await c.sendRequest(lsp.DocumentFormattingRequest.type, { textDocument: { uri: URI }, options });
    assert.strictEqual(applyEdits(messy, edits), tidy);
    await c.sendNotification(lsp.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: URI, version: 2 }, contentChanges: [{ text: tidy }] });
    assert.deepStrictEqual(await c.sendRequest(lsp.DocumentFormattingRequest.type,
      { textDocument: { uri: URI }, options }), [], 'formatted text stays');
    await c.sendNotification(lsp.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: URI, version: 3 }, contentChanges: [{ text: 'txt 0, 0, "x"\n' }] });
    await assert.rejects(c.sendRequest(lsp.DocumentFormattingRequest.type, { textDocument: { uri: URI }, options }),
      /the source has errors/);
  });
});

test('document symbols: EQU names, each table with its fields, labels', async () => {
  await withServer(INVENTORY, async (c) => {
    const symbols = await c.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri: URI } });
    const outline = symbols.map((s) => [s.name, s.kind, spot(s.selectionRange),
      (s.children || []).map((f) => `${f.name} ${f.detail}`)]);
    assert.deepStrictEqual(outline, [
      ['QTY', lsp.SymbolKind.Constant, '2:0-2:3', []],
      ['table 1', lsp.SymbolKind.Struct, '3:8-3:15', [
        '1.1 field 1.1 of table 1: ALPHA, format FORMAT_PAD|FORMAT_LEFT, width 13 (line 5)',
        '1.2 field 1.2 of table 1: NUMERIC, format FORMAT_PAD, width 5, initially "0" (line 6)']],
      ['start', lsp.SymbolKind.Function, '7:0-7:5', []],
      ['spare', lsp.SymbolKind.Function, '15:0-15:5', []],
      ['done', lsp.SymbolKind.Function, '16:0-16:4', []],
    ]);
    assert.strictEqual(spot(symbols[1].range), '3:0-5:47', 'a table spans its FIELD lines');
  });
});

test('diagnostics follow each change and carry the version; a closed document is cleared', async () => {
  await withServer('        TEXT 0, 0, "x"\n', async (c, published) => {
    await c.sendNotification(lsp.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: URI, version: 7 }, contentChanges: [{ text: '        TEXT 0, 9, "x"\n        GOTO nowhere\n' }] });
    await c.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: { uri: URI } });
    await c.sendRequest(lsp.HoverRequest.type, at(0, 0)).catch(() => {});
    assert.deepStrictEqual(published.map((p) => [p.version, p.diagnostics.map((d) => `${d.severity} ${spot(d.range)}`)]), [
      [1, []],
      [7, [`${lsp.DiagnosticSeverity.Error} 1:13-1:20`]],
      [undefined, []],
    ]);
    assert.match(published[1].diagnostics[0].message, /label 'nowhere' is never defined/);
  });
});
