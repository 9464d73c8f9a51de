// What the browser tests share: Debian's chromium driven by puppeteer-core,
// the built page served on a free local port, key scripts typed as real key
// events, the canvas read back, and ffd-replay run on the same keys and files
// for the reference picture, beeps and saved files.
import { after, before } from 'node:test';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  accessSync, constants, copyFileSync, cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

import { serveFolder } from '../../web/serve.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const pageFolder = process.env.FFD_WEB_PAGE || join(root, 'build-web/wasm/page');
export const replayProgram = process.env.FFD_REPLAY || join(root, 'build/ffd-replay');
export const ballMesh = join(root, 'examples/ball.raw');
export const smallMesh = join(root, 'tests/data/five_triangles.raw');

export const width = 640;
export const height = 480;

// The browser: CHROMIUM if set, else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium is not on PATH (scripts/setup installs it; CHROMIUM names another)');
}

// Headless chromium with a new, empty profile and no background traffic; the
// sandbox is left off only when running as root, where chromium needs that.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'ffd-web-profile-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Pages still open (a failed test leaves its page): closeAllPages closes them.
const openPages = new Set();

export async function closeAllPages() {
  for (const opened of Array.from(openPages)) await opened.close();
}

// A copy of the page's folder in which `override(path, bytes)` has replaced
// each file's bytes (path as served: '/page.js'); removed by the caller.
function changedPageFolder(override) {
  const folder = mkdtempSync(join(tmpdir(), 'ffd-web-page-'));
  cpSync(pageFolder, folder, { recursive: true });
  for (const name of readdirSync(folder)) {
    const file = join(folder, name);
    writeFileSync(file, override(`/${name}`, readFileSync(file)));
  }
  return folder;
}

// Serves the page (optionally with files changed as served) and opens it in a
// new tab; resolves once the program shows its first frame and waits for a key.
export async function openPage(browser, { override = null, beforeLoad = null } = {}) {
  const served = override === null ? pageFolder : changedPageFolder(override);
  const { server, url } = await serveFolder(served, 0);
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => {
    // The tests' own canvas readbacks draw a hint about readback speed.
    if (message.text().startsWith('Canvas2D: Multiple readback operations')) return;
    if (message.type() === 'error' || message.type() === 'warn') problems.push(message.text());
  });
  if (beforeLoad !== null) await page.evaluateOnNewDocument(beforeLoad);
  const opened = {
    page,
    url,
    problems,
    async close() {
      openPages.delete(opened);
      if (!page.isClosed()) await page.close();
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
      if (served !== pageFolder) rmSync(served, { recursive: true, force: true });
    },
  };
  openPages.add(opened);
  await page.goto(url);
  await waitIdle(page);
  return opened;
}

// Waits until the program waits for a key with nothing queued.
export async function waitIdle(page) {
  await page.waitForFunction(() => window.ffdPage !== undefined && window.ffdPage.isIdle(),
    { timeout: 20000, polling: 5 });
}

// Browser key names of the key script's named keys.
const browserKeys = {
  Enter: 'Enter', Esc: 'Escape', Tab: 'Tab', Backspace: 'Backspace', Up: 'ArrowUp',
  Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End',
  PgUp: 'PageUp', PgDn: 'PageDown', Ins: 'Insert', Del: 'Delete',
  F1: 'F1', F2: 'F2', F3: 'F3', F4: 'F4', F5: 'F5', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9',
  F10: 'F10', F11: 'F11', F12: 'F12',
  // Chords: the modifiers held while the last key is pressed.
  'Ctrl+Z': ['Control', 'KeyZ'], 'Ctrl+Y': ['Control', 'KeyY'],
  'Ctrl+Shift+Z': ['Control', 'Shift', 'KeyZ'],
};

// The browser keys of a key script in ffd-replay's syntax ({Name}, {{, LF).
export function browserKeysOf(script) {
  const keys = [];
  for (let i = 0; i < script.length; ++i) {
    const c = script[i];
    if (c === '\n') {
      keys.push('Enter');
    } else if (c === '{' && script[i + 1] === '{') {
      keys.push('{');
      ++i;
    } else if (c === '{') {
      const end = script.indexOf('}', i);
      const name = script.slice(i + 1, end);
      if (end < 0 || !(name in browserKeys)) throw new Error(`bad key name in ${script}`);
      keys.push(browserKeys[name]);
      i = end;
    } else {
      keys.push(c);
    }
  }
  return keys;
}

// Types a key script as real key events and waits until the program is idle.
export async function typeKeys(page, script) {
  for (const key of browserKeysOf(script)) {
    if (!Array.isArray(key)) {
      await page.keyboard.press(key);
      continue;
    }
    const modifiers = key.slice(0, -1);
    for (const modifier of modifiers) await page.keyboard.down(modifier);
    await page.keyboard.press(key[key.length - 1]);
    for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
  }
  await waitIdle(page);
}

// The canvas as RGBA bytes, row-major.
export async function canvasPixels(page) {
  const text = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  });
  return Buffer.from(text, 'base64');
}

// Runs ffd-replay on `keys` in a new folder holding copies of `files`; returns
// the screen as RGBA bytes and as its text grid, the beep count, the folder
// (removed by cleanUp) and the exit status.
export function replay(keys, files = []) {
  const folder = mkdtempSync(join(tmpdir(), 'ffd-web-replay-'));
  for (const file of files) copyFileSync(file, join(folder, basename(file)));
  writeFileSync(join(folder, 'keys.txt'), keys);
  const run = spawnSync(replayProgram,
    ['--keys', 'keys.txt', '--png', 'screen.png', '--text', 'screen.txt'],
    { cwd: folder, encoding: 'utf8' });
  if (run.error) throw run.error;
  const png = PNG.sync.read(readFileSync(join(folder, 'screen.png')));
  return {
    pixels: png.data,
    text: readFileSync(join(folder, 'screen.txt'), 'latin1'),
    beeps: run.stdout.split('\n').filter((line) => line === 'beep').length,
    status: run.status,
    folder,
    cleanUp() { rmSync(folder, { recursive: true, force: true }); },
  };
}

// Pixels that differ between two RGBA pictures of the screen, or of its top
// rows: their count and the first few, as "x,y web #rrggbb native #rrggbb".
export function differences(web, native) {
  if (web.length !== native.length || web.length % (width * 4) !== 0) {
    return { count: -1, first: [`sizes ${web.length} and ${native.length}`], all: [] };
  }
  let count = 0;
  const first = [];
  const all = [];  // [x, y] of each
  const hex = (b, i) => `#${[0, 1, 2].map((k) => b[i + k].toString(16).padStart(2, '0')).join('')}`;
  for (let i = 0; i < web.length; i += 4) {
    if (web[i] === native[i] && web[i + 1] === native[i + 1] && web[i + 2] === native[i + 2]) {
      continue;
    }
    ++count;
    if (all.length < 100000) all.push([(i / 4) % width, Math.floor(i / 4 / width)]);
    if (first.length < 5) {
      const p = i / 4;
      first.push(`${p % width},${Math.floor(p / width)} web ${hex(web, i)} native ${hex(native, i)}`);
    }
  }
  return { count, first, all };
}

// Uploads files through the page's file input and waits until the program
// has written them into its working folder.
export async function uploadFiles(page, files) {
  const input = await page.$('#upload');
  await input.uploadFile(...files);
  await page.waitForFunction((names) => names.every(
    (name) => document.querySelector(`#files button[data-file="${name}"]`) !== null),
  { timeout: 10000, polling: 5 }, files.map((file) => basename(file)));
  await waitIdle(page);
}

// Downloads a file of the working folder by clicking its button; resolves to
// the downloaded bytes.
export async function download(browser, page, name) {
  const folder = mkdtempSync(join(tmpdir(), 'ffd-web-download-'));
  const session = await browser.target().createCDPSession();
  try {
    await session.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
    const done = new Promise((resolveDone, rejectDone) => {
      session.on('Browser.downloadProgress', (event) => {
        if (event.state === 'completed') resolveDone();
        if (event.state === 'canceled') rejectDone(new Error('the download was cancelled'));
      });
    });
    await page.click(`#files button[data-file="${name}"]`);
    await done;
    return readFileSync(join(folder, name));
  } finally {
    await session.detach();
    rmSync(folder, { recursive: true, force: true });
  }
}

// Writes a RAW sphere of radius 0.8 made of rows x columns x 2 triangles
// (17 x 49 x 2 = 1666, the most the modeller draws one by one) into a new
// folder; returns its path.
export function writeSphereMesh(rows = 17, columns = 49) {
  const folder = mkdtempSync(join(tmpdir(), 'ffd-web-mesh-'));
  const point = (i, j) => {
    const theta = (Math.PI * i) / rows;
    const phi = (2 * Math.PI * j) / columns;
    return [Math.sin(theta) * Math.cos(phi), Math.cos(theta), Math.sin(theta) * Math.sin(phi)]
      .map((v) => (0.8 * v).toFixed(6)).join(' ');
  };
  const lines = [];
  for (let i = 0; i < rows; ++i) {
    for (let j = 0; j < columns; ++j) {
      lines.push(`${point(i, j)} ${point(i + 1, j)} ${point(i + 1, j + 1)}`);
      lines.push(`${point(i, j)} ${point(i + 1, j + 1)} ${point(i, j + 1)}`);
    }
  }
  const path = join(folder, 'sphere.raw');
  writeFileSync(path, `${lines.join('\n')}\n`);
  return path;
}

// The native build's ffd-replay must exist: the tests compare with it.
export function checkReplayProgram() {
  execFileSync(replayProgram, ['--keys', '/dev/null'], { stdio: 'ignore' });
}

// One browser for a test file: launched before its tests (after checking that
// ffd-replay is built), closed after them with its pages, and the folders the
// tests add to `folders` removed. The browser is `session.chromium`.
export function browserSession(folders = []) {
  const session = { chromium: null, folders };
  before(async () => {
    checkReplayProgram();
    session.chromium = await launchBrowser();
  });
  after(async () => {
    await closeAllPages();
    await session.chromium?.close();
    for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  });
  return session;
}
