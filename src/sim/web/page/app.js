// The page of dcterm --web: draws the screens the terminal sends over the
// WebSocket and sends back what the user presses, scans and sets. The
// terminal decides everything; this page only shows and asks.
'use strict';

const PROTOCOL = 1;
const ROWS = 8;
const COLUMNS = 16;
const BEEP_FLASH_MS = 400;

// The device's keypad, row by row: [label, key as the protocol names it, style].
const KEYPAD = [
  [['F1', 'F1', 'function'], ['F2', 'F2', 'function'], ['F3', 'F3', 'function'], ['F4', 'F4', 'function']],
  [['↑', 'UP'], ['↓', 'DOWN'], ['◀', 'PREV'], ['▶', 'NEXT']],
  [['7', '7'], ['8', '8'], ['9', '9'], ['CLR', 'CLR', 'clear']],
  [['4', '4'], ['5', '5'], ['6', '6'], ['.', '.']],
  [['1', '1'], ['2', '2'], ['3', '3'], ['-', '-']],
  [['0', '0'], ['DEBUG', 'DEBUG', 'function'], ['ENTER', 'ENTER', 'enter wide']],
];

// Keys of the computer's keyboard by the names the key map gives them.
const NAMED_KEYS = {
  Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', Escape: 'Esc', ' ': 'Space', ArrowUp: 'Up',
  ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right', PageUp: 'PgUp', PageDown: 'PgDn',
  Home: 'Home', End: 'End', Insert: 'Insert', Delete: 'Delete',
};

const $ = (id) => document.getElementById(id);
const printable = (c) => c.length === 1 && c > ' ' && c < '\x7f';

let socket = null;
let holdsKeys = false;
let ended = false;
let clock = { kind: 'host' };
let audio = null;
let flashTimer = 0;
let screens = 0;

function send(message) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ v: PROTOCOL, ...message }));
}

// The key map's name of a key event, or null for a key it has no name for.
function hostKeyName(event) {
  if (/^F([1-9]|1[0-2])$/.test(event.key)) return event.key;
  if (event.altKey && !event.ctrlKey) {
    const digit = /^Digit([0-9])$/.exec(event.code);
    if (digit) return 'M-' + digit[1];
    return printable(event.key) ? 'M-' + event.key : null;
  }
  if (event.ctrlKey && !event.metaKey) return /^[a-zA-Z]$/.test(event.key) ? 'C-' + event.key.toLowerCase() : null;
  if (event.metaKey) return null;
  if (NAMED_KEYS[event.key]) return NAMED_KEYS[event.key];
  return printable(event.key) ? event.key : null;
}

function buildDisplay() {
  const display = $('display');
  for (let row = 0; row < ROWS; ++row) {
    const line = document.createElement('div');
    line.className = 'row';
    for (let column = 0; column < COLUMNS; ++column) {
      const cell = document.createElement('span');
      cell.className = 'cell';
      cell.textContent = ' ';
      line.appendChild(cell);
    }
    display.appendChild(line);
  }
}

function buildKeypad() {
  const keypad = $('keypad');
  for (const row of KEYPAD) {
    for (const [label, key, style] of row) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.key = key;
      button.tabIndex = -1;  // Enter on a focused key would press it twice
      if (style) button.className = style;
      button.setAttribute('aria-label', key);
      button.addEventListener('mousedown', (event) => event.preventDefault());
      button.addEventListener('click', () => send({ t: 'press', key }));
      keypad.appendChild(button);
    }
  }
}

function showLegend(legend) {
  const table = $('legend-table');
  table.replaceChildren();
  for (const line of legend) {
    const row = table.insertRow();
    row.insertCell().textContent = line.label;
    row.insertCell().textContent = line.keys;
    const key = document.querySelector(`#keypad button[data-key="${line.label}"]`);
    if (key) key.title = line.keys;
  }
}

function drawScreen(screen) {
  const lines = $('display').children;
  for (let row = 0; row < ROWS; ++row) {
    const cells = lines[row].children;
    for (let column = 0; column < COLUMNS; ++column) {
      const cell = cells[column];
      const glyph = screen.rows[row][column];
      if (cell.textContent !== glyph) cell.textContent = glyph;
      cell.classList.toggle('hl', screen.marks[row][column] === '1');
      const cursor = screen.cursor.shown && screen.cursor.row === row && screen.cursor.column === column;
      cell.classList.toggle('cursor', cursor);
    }
  }
  $('status-text').textContent = screen.status;
  clock = screen.clock;
  const indicators = [...screen.indicators];
  if (clock.kind !== 'host') indicators.splice(indicators.length && indicators[0].startsWith('line ') ? 1 : 0, 0, 'clock');
  $('indicators').replaceChildren(...indicators.map((text) => {
    const span = document.createElement('span');
    span.textContent = text;
    if (text === 'clock') span.id = 'clock-indicator';
    return span;
  }));
  showClock();
  if (screen.ended !== null) endRun(screen.ended);
  $('display').dataset.screen = String(++screens);
}

function pad(n) { return String(n).padStart(2, '0'); }

// A running clock runs on here from the moment it held at host time `since`.
function clockText() {
  if (clock.kind === 'host') return null;
  const [date, time] = clock.moment.split('T');
  const [y, mo, d] = date.split('-').map(Number);
  const [h, mi, s] = time.split(':').map(Number);
  let at = Date.UTC(y, mo - 1, d, h, mi, s);
  if (clock.kind === 'running') at += Math.max(0, Math.floor(Date.now() / 1000) - clock.since) * 1000;
  const t = new Date(at);
  return `${t.getUTCFullYear()}-${pad(t.getUTCMonth() + 1)}-${pad(t.getUTCDate())} ` +
    `${pad(t.getUTCHours())}:${pad(t.getUTCMinutes())}:${pad(t.getUTCSeconds())}`;
}

function showClock() {
  const text = clockText();
  $('clock-shown').textContent = text === null ? "the host's" : text + (clock.kind === 'still' ? ' (standing)' : '');
  const indicator = $('clock-indicator');
  if (indicator && text !== null) indicator.textContent = 'clock ' + text;
}

function showRole(role) {
  holdsKeys = role.keys;
  const text = $('role-text');
  const watchers = role.watchers > 1 ? ` (${role.watchers} pages watch)` : '';
  text.textContent = (holdsKeys ? 'you hold the keys' : 'view only') + watchers;
  text.classList.toggle('keys', holdsKeys);
  $('take').hidden = holdsKeys || ended;
  $('keypad').classList.toggle('view-only', !holdsKeys);
}

function beep() {
  const status = $('status');
  status.classList.add('alert');
  clearTimeout(flashTimer);
  flashTimer = setTimeout(() => status.classList.remove('alert'), BEEP_FLASH_MS);
  if (!audio) return;
  const tone = audio.createOscillator();
  const gain = audio.createGain();
  tone.type = 'square';
  tone.frequency.value = 2400;
  gain.gain.value = 0.08;
  tone.connect(gain).connect(audio.destination);
  tone.start();
  tone.stop(audio.currentTime + 0.12);
}

function endRun(code) {
  ended = true;
  const banner = $('connection');
  banner.textContent = `the terminal was switched off (exit status ${code})`;
  banner.className = 'ended';
  $('take').hidden = true;
}

function open(what) {
  if (what === 'scan') $('scan-code').focus();
  else if (what === 'clock') $('clock-change').focus();
  else if (what === 'help') {
    const legend = $('legend');
    legend.classList.toggle('shown');
    legend.scrollIntoView({ block: 'nearest' });
  }
}

function receive(event) {
  let message;
  try {
    message = JSON.parse(event.data);
  } catch {
    return;
  }
  if (message.v !== PROTOCOL) return;
  switch (message.t) {
    case 'hello': showLegend(message.legend); break;
    case 'screen': drawScreen(message); break;
    case 'role': showRole(message); break;
    case 'beep': beep(); break;
    case 'open': open(message.what); break;
    case 'problem': $('clock-problem').textContent = message.text; break;
    case 'refused': $('message').textContent = message.text; break;
    default: break;
  }
}

function connect() {
  const base = location.pathname.replace(/[^/]*$/, '');
  socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}${base}ws`);
  socket.addEventListener('open', () => {
    $('connection').textContent = 'connected';
    $('connection').className = '';
  });
  socket.addEventListener('message', receive);
  socket.addEventListener('close', () => {
    if (ended) return;
    $('connection').textContent = 'the connection to the terminal is lost';
    $('connection').className = 'lost';
  });
}

function onKey(event) {
  if (event.target instanceof HTMLInputElement) {
    if (event.key === 'Escape') event.target.blur();
    return;
  }
  const name = hostKeyName(event);
  if (name === null || ended) return;
  // Ctrl-C over selected text copies it, as everywhere in a browser.
  if (name === 'C-c' && String(window.getSelection()) !== '') return;
  event.preventDefault();
  $('message').textContent = '';
  send({ t: 'host', key: name });
}

function start() {
  buildDisplay();
  buildKeypad();
  document.addEventListener('keydown', onKey);
  $('take').addEventListener('click', () => send({ t: 'take' }));
  $('off').addEventListener('click', () => send({ t: 'off' }));
  $('sound').addEventListener('click', () => {
    if (audio) {
      audio.close();
      audio = null;
    } else {
      audio = new AudioContext();
    }
    $('sound').textContent = audio ? 'Sound on' : 'Sound off';
    $('sound').setAttribute('aria-pressed', String(audio !== null));
  });
  $('scan-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const code = $('scan-code').value;
    if (code === '') return;
    send({ t: 'scan', code, symbology: Number($('scan-symbology').value) || 0 });
    $('scan-code').value = '';
    $('scan-code').blur();
  });
  $('clock-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const change = $('clock-change').value.trim();
    if (change === '') return;
    $('clock-problem').textContent = '';
    send({ t: 'clock', change });
    $('clock-change').value = '';
    $('clock-change').blur();
  });
  setInterval(() => { if (clock.kind === 'running') showClock(); }, 1000);
  connect();
}

start();
