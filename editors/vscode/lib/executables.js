// Where the extension finds dcterm and dctool: the path a setting gives
// (with ~ and ${workspaceFolder} expanded), else the first match on PATH.
// VS Code would resolve a bare name inside the extension's own folder, so
// the extension always hands it a full path.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function isExecutable(file, access = fs.accessSync, stat = fs.statSync) {
  try {
    if (!stat(file).isFile()) return false;
    access(file, fs.constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

function expand(setting, workspaceFolder) {
  let value = setting.trim();
  if (value === '~' || value.startsWith('~/')) value = path.join(os.homedir(), value.slice(1));
  if (workspaceFolder) value = value.split('${workspaceFolder}').join(workspaceFolder);
  return value;
}

// { path } when found, else { error } saying what was looked for.
function resolveExecutable(name, { setting = '', settingName = '', workspaceFolder = '', envPath = process.env.PATH || '',
  check = isExecutable } = {}) {
  if (setting && setting.trim()) {
    let file = expand(setting, workspaceFolder);
    if (!path.isAbsolute(file) && workspaceFolder) file = path.join(workspaceFolder, file);
    if (check(file)) return { path: file };
    return { error: `${settingName} is set to ${setting}, which is no executable file` };
  }
  for (const dir of envPath.split(path.delimiter)) {
    if (!dir) continue;
    const file = path.join(dir, name);
    if (check(file)) return { path: file };
  }
  return { error: `${name} was not found on PATH; set ${settingName} to its full path` };
}

module.exports = { resolveExecutable, isExecutable };
