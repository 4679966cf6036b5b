// The extension: the debugger started from dcterm on PATH or the dcterm.path
// setting, the language server `dctool lsp` through the language client,
// tasks for dctool asm and dcterm test, and .test files in the Testing view.
'use strict';
const vscode = require('vscode');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { LanguageClient } = require('vscode-languageclient/node');
const { resolveExecutable } = require('./lib/executables');
const { resultsByFile, testTree } = require('./lib/junit');

let client;

function folderPath() {
  const folder = vscode.workspace.workspaceFolders && vscode.workspace.workspaceFolders[0];
  return folder ? folder.uri.fsPath : '';
}

// The executable for a setting ("dcterm.path"), or an error shown to the user.
function executable(name, settingName, workspaceFolder = folderPath()) {
  const [section, key] = settingName.split('.');
  const setting = vscode.workspace.getConfiguration(section).get(key, '');
  const found = resolveExecutable(name, { setting, settingName, workspaceFolder });
  if (found.error) vscode.window.showErrorMessage(found.error);
  return found.path;
}

const debugAdapters = {
  createDebugAdapterDescriptor(session) {
    const server = session.configuration.debugServer;
    if (server) return new vscode.DebugAdapterServer(Number(server));
    const dcterm = executable('dcterm', 'dcterm.path', session.workspaceFolder && session.workspaceFolder.uri.fsPath);
    if (!dcterm) throw new Error('dcterm not found');
    return new vscode.DebugAdapterExecutable(dcterm, ['--dap']);
  },
};

async function startLanguageClient() {
  const dctool = executable('dctool', 'dctool.path');
  if (!dctool) return;
  client = new LanguageClient('dctool', 'dctool lsp', { command: dctool, args: ['lsp'] },
    { documentSelector: [{ scheme: 'file', language: 'dcm' }, { scheme: 'untitled', language: 'dcm' }] });
  await client.start();
}

async function restartLanguageClient() {
  if (client) await client.stop();
  client = undefined;
  await startLanguageClient();
}

function task(definition, folder) {
  const asm = definition.command === 'asm';
  const program = asm ? executable('dctool', 'dctool.path') : executable('dcterm', 'dcterm.path');
  if (!program) return undefined;
  const output = definition.file ? path.join(path.dirname(definition.file), 'MACRO') : '${fileDirname}/MACRO';
  const args = asm ? ['asm', definition.file || '${file}', '-o', output] : ['test', definition.path || '.'];
  const name = asm ? 'assemble the current file' : 'run the .test files';
  return new vscode.Task(definition, folder, name, 'dcterm', new vscode.ProcessExecution(program, args),
    asm ? ['$dctool'] : []);
}

const tasks = {
  provideTasks() {
    return (vscode.workspace.workspaceFolders || []).flatMap((folder) =>
      [task({ type: 'dcterm', command: 'asm' }, folder), task({ type: 'dcterm', command: 'test' }, folder)])
      .filter(Boolean);
  },
  resolveTask(given) {
    const made = task(given.definition, given.scope);
    return made || undefined;
  },
};

function testing(context) {
  const controller = vscode.tests.createTestController('dcterm', 'dcterm tests');
  context.subscriptions.push(controller);

  async function discover() {
    const files = await vscode.workspace.findFiles('**/*.test', '**/node_modules/**');
    const items = [];
    for (const folder of vscode.workspace.workspaceFolders || []) {
      const root = folder.uri.fsPath;
      const inside = files.map((f) => f.fsPath).filter((f) => f.startsWith(root + path.sep));
      const make = (node) => {
        const item = controller.createTestItem(node.id, node.label, node.file ? vscode.Uri.file(node.file) : undefined);
        item.children.replace(node.children.map(make));
        return item;
      };
      items.push(...testTree(root, inside).map(make));
    }
    controller.items.replace(items);
  }

  function filesOf(item, into) {
    if (item.uri && item.children.size === 0) into.set(item.id, item);
    item.children.forEach((child) => filesOf(child, into));
  }

  async function run(request, token) {
    const testRun = controller.createTestRun(request);
    const chosen = new Map();
    if (request.include) request.include.forEach((item) => filesOf(item, chosen));
    else controller.items.forEach((item) => filesOf(item, chosen));
    for (const item of request.exclude || []) chosen.delete(item.id);
    const byFolder = new Map();
    for (const item of chosen.values()) {
      const folder = vscode.workspace.getWorkspaceFolder(item.uri);
      if (!folder) continue;
      if (!byFolder.has(folder.uri.fsPath)) byFolder.set(folder.uri.fsPath, []);
      byFolder.get(folder.uri.fsPath).push(item);
      testRun.started(item);
    }
    for (const [cwd, items] of byFolder) {
      if (token.isCancellationRequested) break;
      const dcterm = executable('dcterm', 'dcterm.path', cwd);
      if (!dcterm) break;
      const xml = await junitOf(dcterm, cwd, items.map((i) => path.relative(cwd, i.uri.fsPath)), testRun, token);
      const results = resultsByFile(xml, cwd);
      for (const item of items) {
        const result = results.get(item.uri.fsPath);
        const duration = result && result.seconds !== undefined ? result.seconds * 1000 : undefined;
        if (!result) testRun.errored(item, new vscode.TestMessage('dcterm test gave no result for this file'));
        else if (result.failure) testRun.failed(item, new vscode.TestMessage(result.failure.text || result.failure.message), duration);
        else testRun.passed(item, duration);
      }
    }
    testRun.end();
  }

  controller.resolveHandler = async (item) => { if (!item) await discover(); };
  controller.createRunProfile('Run', vscode.TestRunProfileKind.Run, run, true);
  const watcher = vscode.workspace.createFileSystemWatcher('**/*.test');
  watcher.onDidCreate(discover);
  watcher.onDidDelete(discover);
  context.subscriptions.push(watcher);
}

// The JUnit XML of one run; what dcterm prints besides goes to the run's output.
function junitOf(dcterm, cwd, files, testRun, token) {
  return new Promise((resolve) => {
    const child = spawn(dcterm, ['test', '--junit', '-', ...files], { cwd });
    let xml = '';
    child.stdout.on('data', (chunk) => { xml += chunk; });
    child.stderr.on('data', (chunk) => testRun.appendOutput(String(chunk).replace(/\n/g, '\r\n')));
    child.on('error', (error) => { testRun.appendOutput(`${error.message}\r\n`); resolve(''); });
    child.on('close', () => resolve(xml));
    token.onCancellationRequested(() => child.kill());
  });
}

async function activate(context) {
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('dcterm', debugAdapters));
  context.subscriptions.push(vscode.tasks.registerTaskProvider('dcterm', tasks));
  context.subscriptions.push(vscode.workspace.onDidChangeConfiguration((event) => {
    if (event.affectsConfiguration('dctool.path')) restartLanguageClient();
  }));
  testing(context);
  await startLanguageClient();
}

async function deactivate() {
  if (client) await client.stop();
}

module.exports = { activate, deactivate };
