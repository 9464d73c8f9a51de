// The web page in headless chromium: real key events typed into the page,
// the canvas compared pixel for pixel, and the beeps counted, against
// ffd-replay on the same keys and files; files added through the file input
// and by drag and drop, saved files downloaded byte for byte; no file lost
// (an upload never replaces a save not downloaded, no save lands outside the
// working folder, files can be removed, every key typed is kept); the end of
// the program; the unsaved-work warning; and checks that a palette or key
// fault is caught by the comparison.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  ballMesh, canvasPixels, checkReplayProgram, closeAllPages, differences, download, launchBrowser, openPage,
  height, replay, smallMesh, typeKeys, uploadFiles, waitIdle, width, writeSphereMesh,
} from './support.mjs';

let chromium;

before(async () => {
  checkReplayProgram();
  chromium = await launchBrowser();
});

after(async () => {
  await closeAllPages();
  await chromium?.close();
  for (const folder of uploadFolders) rmSync(folder, { recursive: true, force: true });
});

// The top of text row 27: the load prompt's question and its messages stand
// in rows 27 to 30.
const promptRowsTop = 26 * 16;

// Drops files on the page as a drag from the desktop does.
async function dropFiles(page, files) {
  const contents = files.map((file) => [basename(file), readFileSync(file, 'latin1')]);
  await page.evaluate((items) => {
    const transfer = new DataTransfer();
    for (const [name, content] of items) transfer.items.add(new File([content], name));
    document.body.dispatchEvent(new DragEvent('drop',
      { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, contents);
}

// One page and the keys typed into it so far; `check` compares the page with
// ffd-replay run on the same keys and files.
class Session {
  static async open(files = [], options = {}) {
    const session = new Session(await openPage(chromium.browser, options), files);
    if (files.length > 0) await uploadFiles(session.page, files);
    return session;
  }

  constructor(opened, files) {
    this.opened = opened;
    this.page = opened.page;
    this.files = files;
    this.keys = '';
  }

  async type(keys) {
    this.keys += keys;
    await typeKeys(this.page, keys);
  }

  // The screen's differences from ffd-replay's (in the rows above `rows`
  // pixels down, the whole screen by default) and both beep counts.
  async compare(rows = height) {
    const native = replay(this.keys, this.files);
    try {
      const web = await canvasPixels(this.page);
      const beeps = await this.page.evaluate(() => window.ffdPage.beepCount);
      const diff = differences(web.subarray(0, rows * width * 4),
        native.pixels.subarray(0, rows * width * 4));
      return { diff, beeps, nativeBeeps: native.beeps, native };
    } finally {
      native.cleanUp();
    }
  }

  async check(label, rows = height) {
    const { diff, beeps, nativeBeeps } = await this.compare(rows);
    assert.equal(diff.count, 0,
      `${label}: ${diff.count} pixels differ from ffd-replay's, first ${diff.first.join('; ')}`);
    assert.equal(beeps, nativeBeeps, `${label}: beeps on the page and in ffd-replay`);
  }

  // Downloads `name` from the page: the same bytes as ffd-replay saves under
  // that name for the same keys, a file of more than `leastBytes` bytes.
  async expectDownloadAsSaved(name, leastBytes) {
    const saved = await download(chromium.browser, this.page, name);
    const native = replay(this.keys, this.files);
    try {
      const expected = readFileSync(join(native.folder, name));
      assert.ok(expected.length > leastBytes, `ffd-replay saved ${name} (${expected.length} bytes)`);
      assert.ok(saved.equals(expected), `the downloaded ${name} is byte for byte what ffd-replay saved`);
    } finally {
      native.cleanUp();
    }
  }

  async close() {
    assert.deepEqual(this.opened.problems, [], 'no errors or warnings in the page');
    await this.opened.close();
  }
}

// Each step's keys follow the previous step's in one session.
async function runSteps(t, session, steps) {
  for (const step of steps) {
    await t.test(step.name, async () => {
      await session.type(step.keys);
      await session.check(step.name);
    });
  }
}

describe('screen like ffd-replay', () => {
  test('start-up screen and page', async () => {
    const session = await Session.open();
    await session.check('start-up');
    const page = session.page;
    assert.equal(await page.title(), 'VELM FFD Modeler');
    const state = await page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      firstFrameMs: window.ffdPage.firstFrameMs,
      width: document.getElementById('canvas').width,
      height: document.getElementById('canvas').height,
      rendering: getComputedStyle(document.getElementById('canvas')).imageRendering,
      scale: parseFloat(document.getElementById('canvas').style.width) * devicePixelRatio / 640,
    }));
    assert.match(state.status, /^Running/);
    assert.equal(state.width, 640);
    assert.equal(state.height, 480);
    assert.equal(state.rendering, 'pixelated');
    assert.ok(Number.isInteger(state.scale) && state.scale >= 1, `whole scale, got ${state.scale}`);
    assert.ok(state.firstFrameMs > 0);
    // On a screen of two device pixels a CSS pixel the scale stays whole in
    // device pixels, and the canvas grows when the window does.
    await page.setViewport({ width: 1100, height: 700, deviceScaleFactor: 2 });
    const hiDpi = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
      const canvas = document.getElementById('canvas');
      resolve(parseFloat(canvas.style.width) * devicePixelRatio / canvas.width);
    })));
    assert.ok(Number.isInteger(hiDpi) && hiDpi >= 2, `whole scale in device pixels, got ${hiDpi}`);
    await session.close();
  });

  test('load, edit the grid and deform', async (t) => {
    const session = await Session.open([ballMesh]);
    await runSteps(t, session, [
      { name: 'load', keys: 'lball.raw\n' },
      { name: 'zoom out', keys: 'o1.5\n' },
      { name: 'scale the whole grid', keys: 'WA\n1.2\n' },
      { name: 'freeze', keys: 'f' },
      { name: 'move a patch', keys: 'P3\nTY\n.6\n' },
      { name: 'move a node', keys: 'N1\n1\n1\nTX\n-.7\n' },
      { name: 'deform', keys: 'F' },
      { name: 'rotate the object', keys: 'ORZ\n30\n' },
    ]);
    await session.close();
  });

  test('every view and grid style', async (t) => {
    const session = await Session.open([ballMesh]);
    await session.type('lball.raw\n');
    const steps = [];
    for (const view of ['X', 'Y', 'Z', 'I']) {
      for (const style of [1, 2, 3, 4]) {
        steps.push({ name: `view ${view} grid style ${style}`, keys: style === 1 ? view : 'G' });
      }
    }
    steps.push({ name: 'redraw', keys: 'r' }, { name: 'clear', keys: 'C' });
    await runSteps(t, session, steps);
    await session.close();
  });

  test('prompt editing', async (t) => {
    const session = await Session.open([smallMesh]);
    await runSteps(t, session, [
      { name: 'typed answer', keys: 'i12' },
      { name: 'backspace erases', keys: '{Backspace}{Backspace}' },
      { name: 'esc, tab and arrows are ignored', keys: '{Esc}{Tab}{Left}{Right}{Up}{Down}{Home}3' },
      { name: 'answer', keys: '\n' },
      { name: 'a bad number: redo from start', keys: 'o1,5\n' },
      { name: 'overflow', keys: '1e99\n' },
      { name: 'the good answer', keys: '2\n' },
      { name: 'a name with every kind of character', keys: 'l{{A~z@#$%^&*()[]|\\\'"`<>?;:=+_-.raw\n' },
      { name: 'backspace to the start of the line', keys: 'lfive{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}five_triangles.raw\n' },
    ]);
    await session.close();
  });

  test('keys bound to nothing beep', async (t) => {
    const session = await Session.open();
    await runSteps(t, session, [
      { name: 'letters and signs', keys: 'qQa1!;' },
      { name: 'named keys', keys: '{Up}{Down}{Left}{Right}{Home}{End}{PgUp}{PgDn}{Ins}{Del}' },
      // (F1-F12, and Tab between commands, are the browser's: keyboard.test.mjs.)
      { name: 'enter, esc, backspace', keys: '\n{Esc}{Backspace}' },
    ]);
    const beeps = await session.page.evaluate(() => window.ffdPage.beepCount);
    assert.ok(beeps >= 19, `the unbound keys beeped (${beeps} beeps)`);
    const shown = await session.page.$eval('#bell', (element) => element.textContent);
    assert.equal(shown, `Beeps: ${beeps}`, 'the page shows the beep count');
    await session.close();
  });
});

describe('long work', () => {
  test('frames are shown during long work and keys typed meanwhile are kept', async () => {
    const mesh = writeSphereMesh();
    try {
      const session = await Session.open([mesh]);
      await session.type('lsphere.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\n');
      const before = await session.page.evaluate(() => window.ffdPage.workFrameCount);
      // Five deformations and a view change, typed without waiting for the program.
      const keys = 'FFFFFX';
      for (const key of keys) await session.page.keyboard.press(key);
      session.keys += keys;
      await waitIdle(session.page);
      const after = await session.page.evaluate(() => window.ffdPage.workFrameCount);
      assert.ok(after > before, `frames shown during the deformations (${after - before})`);
      await session.check('after the deformations');
      await session.close();
    } finally {
      rmSync(dirname(mesh), { recursive: true, force: true });
    }
  });
});

describe('keyboard', () => {
  test('held keys repeat', async () => {
    const session = await Session.open();
    await session.type('i');
    for (let i = 0; i < 5; ++i) await session.page.keyboard.down('7');  // four repeats
    await session.page.keyboard.up('7');
    await waitIdle(session.page);
    session.keys += '77777';
    await session.check('repeated 7');
    await session.type('\n');
    await session.check('answer of repeated keys');
    await session.close();
  });

  test('AltGr and Option characters reach the program, Ctrl and Alt shortcuts stay with the browser', async () => {
    const session = await Session.open();
    const keyboard = session.page.keyboard;
    await session.type('lx');
    // AltGr as Windows reports it: Ctrl and Alt held with the character.
    await keyboard.down('Control');
    await keyboard.down('Alt');
    await keyboard.press('@');
    await keyboard.press('\\');
    await keyboard.up('Alt');
    // Ctrl alone: a browser shortcut, not typed.
    await keyboard.press('q');
    await keyboard.up('Control');
    await keyboard.down('Alt');
    await keyboard.press('y');  // Alt with the plain key: the browser's menus
    await keyboard.press('#');  // Alt giving another character (Option on a Mac)
    await keyboard.up('Alt');
    await waitIdle(session.page);
    session.keys += '@\\#';
    await session.check('AltGr and Option characters typed, Ctrl+q and Alt+y not');
    await session.close();
  });
});

describe('files', () => {
  test('upload, deform, save and download: the same bytes as ffd-replay saves', async () => {
    const session = await Session.open([ballMesh]);
    await session.type('lball.raw\nWA\n1.3\nfN2\n2\n2\nTZ\n.4\nFsout.raw\n');
    await session.check('after the save');
    await session.expectDownloadAsSaved('out.raw', 1000);
    // The uploaded file downloads as it was uploaded.
    const uploaded = await download(chromium.browser, session.page, basename(ballMesh));
    assert.ok(uploaded.equals(readFileSync(ballMesh)));
    await session.close();
  });

  test('a mesh of more triangles than are drawn deforms and saves the same bytes', async () => {
    // 20160 triangles: kept whole beside a drawn proxy (formats.test.mjs
    // compares the proxy's pixels); here the saved file.
    const mesh = writeSphereMesh(120, 84);
    try {
      const session = await Session.open([mesh]);
      await session.type('lsphere.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\nFsbig.raw\n');
      await session.expectDownloadAsSaved('big.raw', 20160 * 9 * 2);
      await session.close();
    } finally {
      rmSync(dirname(mesh), { recursive: true, force: true });
    }
  });

  test('a file dropped on the page is added to the working folder and loaded', async () => {
    const session = await Session.open();
    const name = basename(smallMesh);
    await dropFiles(session.page, [smallMesh]);
    await session.page.waitForSelector(`#files button[data-file="${name}"]`);
    await waitIdle(session.page);
    // Loaded as by the load prompt: the screen is ffd-replay's after "l NAME"
    // above the prompt rows, where the load prompt's question stands.
    session.files = [smallMesh];
    session.keys = `l${name}\n`;
    const { diff } = await session.compare(promptRowsTop);
    assert.equal(diff.count, 0, `above the prompt rows: ${diff.first.join('; ')}`);
    // Dropped again while a prompt waits: written into the folder, not loaded.
    await session.type('i');
    await dropFiles(session.page, [ballMesh]);
    await session.page.waitForSelector(`#files button[data-file="${basename(ballMesh)}"]`);
    await session.type('3\n');
    await session.check('the drop during the prompt changed nothing but the folder', promptRowsTop);
    await session.close();
  });

  test('a lattice saved on the page downloads as natively, and an uploaded one deforms alike', async () => {
    const bend = 'lball.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\nP1\nRY\n20\nsbend.ffdl\n\n';
    const session = await Session.open([ballMesh, smallMesh]);
    await session.type(bend);
    await session.expectDownloadAsSaved('bend.ffdl', 1000);
    await session.type(`l${basename(smallMesh)}\nlbend.ffdl\nFsfive-bent.raw\n`);
    await session.check('the saved lattice loaded onto another mesh and applied');
    await session.expectDownloadAsSaved('five-bent.raw', 100);
    await session.close();

    // A lattice made natively, uploaded through the file input.
    const native = replay(bend, [ballMesh]);
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-lattice-'));
    const lattice = join(folder, 'bend.ffdl');
    try {
      copyFileSync(join(native.folder, 'bend.ffdl'), lattice);
      const uploaded = await Session.open([smallMesh, lattice]);
      await uploaded.type(`l${basename(smallMesh)}\nlbend.ffdl\nF`);
      await uploaded.check('an uploaded lattice applied');
      await uploaded.close();
    } finally {
      native.cleanUp();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('a missing file gives the same message as natively', async () => {
    const session = await Session.open();
    await session.type('lnofile.raw\n');
    await session.check('load of a missing file');
    const native = replay(session.keys);
    native.cleanUp();
    const promptRow = native.text.split('\n')[27];
    assert.match(promptRow, /^File not found /, 'the message the page shows too');
    await session.close();
  });
});

// The names the file list shows, and its size column, by name.
async function listedFiles(page) {
  return page.$$eval('#files button[data-file]', (buttons) => Object.fromEntries(
    buttons.map((button) => [button.dataset.file, button.querySelector('.size').textContent])));
}

// Uploads `source` under the name `name` through the file input (from a
// folder of its own, which the browser reads after this returns).
const uploadFolders = [];

async function uploadAs(page, source, name) {
  const folder = mkdtempSync(join(tmpdir(), 'ffd-web-upload-'));
  uploadFolders.push(folder);
  const file = join(folder, name);
  copyFileSync(source, file);
  const input = await page.$('#upload');
  await input.uploadFile(file);
}

describe('no file is lost', () => {
  test('an upload under the name of a save not downloaded yet keeps both', async () => {
    const session = await Session.open([smallMesh]);
    const page = session.page;
    await session.type(`l${basename(smallMesh)}\nWA\n1.5\nsout.raw\n`);
    await uploadAs(page, ballMesh, 'out.raw');
    await page.waitForSelector('#files button[data-file="out (2).raw"]');
    await waitIdle(page);
    const note = await page.$eval('#note', (element) => element.textContent);
    assert.match(note, /out \(2\)\.raw/, 'the page says where the upload went');
    await session.expectDownloadAsSaved('out.raw', 100);
    const uploaded = await download(chromium.browser, page, 'out (2).raw');
    assert.ok(uploaded.equals(readFileSync(ballMesh)), 'the upload kept under the free name');
    // Downloaded, the saved file is the user's: an upload of its name replaces it.
    await uploadAs(page, ballMesh, 'out.raw');
    const ballSize = `${readFileSync(ballMesh).length} B`;
    await page.waitForFunction((size) => document.querySelector(
      '#files button[data-file="out.raw"] .size')?.textContent === size, {}, ballSize);
    assert.deepEqual(Object.keys(await listedFiles(page)),
      [basename(smallMesh), 'out (2).raw', 'out.raw']);
    await session.close();
  });

  test('a file dropped under the name of a save not downloaded is loaded under its free name', async () => {
    const session = await Session.open([smallMesh]);
    const page = session.page;
    await session.type(`l${basename(smallMesh)}\nWA\n1.5\nsout.raw\n`);
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-drop-'));
    uploadFolders.push(folder);
    const dropped = join(folder, 'out.raw');
    copyFileSync(ballMesh, dropped);
    await dropFiles(page, [dropped]);
    await page.waitForSelector('#files button[data-file="out (2).raw"]');
    await waitIdle(page);
    // As ffd-replay loading the dropped file by its free name, above the prompt rows.
    const renamed = join(folder, 'out (2).raw');
    copyFileSync(ballMesh, renamed);
    session.files = [smallMesh, renamed];
    session.keys += 'lout (2).raw\n';
    const { diff } = await session.compare(promptRowsTop);
    assert.equal(diff.count, 0, `above the prompt rows: ${diff.first.join('; ')}`);
    await session.expectDownloadAsSaved('out.raw', 100);
    await session.close();
  });

  test('a save outside the working folder is refused with the path message', async () => {
    const session = await Session.open([smallMesh]);
    const page = session.page;
    await session.type(`l${basename(smallMesh)}\nWA\n1.5\n`);
    // Natively a save into a missing folder shows the same screen.
    for (const [typed, missing] of [['../x.raw', 'no/such/x.raw'], ['/tmp/x.raw', '/no/such/x.raw']]) {
      await typeKeys(page, `s${typed}\n`);
      session.keys += `s${missing}\n`;
      await session.check(`a save to ${typed}`);
    }
    const native = replay(session.keys, session.files);
    native.cleanUp();
    assert.match(native.text.split('\n')[27], /^Path not found /);
    const landed = await page.evaluate(() => ['/x.raw', '/tmp/x.raw']
      .filter((path) => window.ffdPage.fs.analyzePath(path).exists));
    assert.deepEqual(landed, [], 'nothing written outside the working folder');
    assert.deepEqual(Object.keys(await listedFiles(page)), [basename(smallMesh)]);
    assert.equal(await page.evaluate(() => window.ffdPage.hasUnsavedWork()), true,
      'the edits are still unsaved');
    // The working folder is written as before.
    await session.type('sin.raw\n');
    assert.deepEqual(Object.keys(await listedFiles(page)), [basename(smallMesh), 'in.raw']);
    await session.close();
  });

  test('the save\'s temporary file is never listed', async () => {
    // 60000 triangles: the save takes long enough for frames while it writes.
    const mesh = writeSphereMesh(200, 150);
    try {
      const session = await Session.open([mesh]);
      const page = session.page;
      await session.type('lsphere.raw\n');
      await page.evaluate(() => {
        window.listedNames = new Set();
        new MutationObserver((records) => {
          for (const record of records) {
            for (const node of record.addedNodes) {
              for (const button of node.querySelectorAll?.('button[data-file]') ?? []) {
                window.listedNames.add(button.dataset.file);
              }
            }
          }
        }).observe(document.getElementById('files'), { childList: true, subtree: true });
      });
      const before = await page.evaluate(() => window.ffdPage.workFrameCount);
      await session.type('sbig.raw\n');
      const frames = await page.evaluate(() => window.ffdPage.workFrameCount) - before;
      assert.ok(frames > 0, 'frames were shown during the save');
      const listed = await page.evaluate(() => Array.from(window.listedNames).sort());
      assert.deepEqual(listed, ['big.raw', 'sphere.raw']);
      await session.close();
    } finally {
      rmSync(dirname(mesh), { recursive: true, force: true });
    }
  });

  test('a file can be removed, a save not downloaded only when the user agrees', async () => {
    const session = await Session.open([smallMesh, ballMesh]);
    const page = session.page;
    await page.click(`#files button[data-remove="${basename(ballMesh)}"]`);
    await page.waitForFunction((name) => document.querySelector(
      `#files button[data-file="${name}"]`) === null, {}, basename(ballMesh));
    await waitIdle(page);
    assert.equal(await page.evaluate((name) => window.ffdPage.fs.analyzePath(`/work/${name}`).exists,
      basename(ballMesh)), false);
    // The program finds it no more, as natively without it.
    session.files = [smallMesh];
    await session.type(`l${basename(ballMesh)}\n`);
    await session.check('the removed file is not found');

    await session.type(`l${basename(smallMesh)}\nsout.raw\n`);
    const answers = [];
    const answer = async (dialog) => {
      answers.push(dialog.type());
      if (answers.length === 1) await dialog.dismiss(); else await dialog.accept();
    };
    page.on('dialog', answer);
    await page.click('#files button[data-remove="out.raw"]');
    await waitIdle(page);
    assert.ok('out.raw' in await listedFiles(page), 'kept when the user declines');
    await page.click('#files button[data-remove="out.raw"]');
    await page.waitForFunction(() => document.querySelector('#files button[data-file="out.raw"]') === null);
    page.off('dialog', answer);
    assert.deepEqual(answers, ['confirm', 'confirm']);
    assert.deepEqual(Object.keys(await listedFiles(page)), [basename(smallMesh)]);
    await session.close();
  });

  test('every key typed while the program works is kept', async () => {
    const session = await Session.open();
    // 1500 keys bound to nothing (each beeps) and a view, queued at once.
    await session.page.evaluate(() => {
      const press = (key, code) => window.dispatchEvent(
        new KeyboardEvent('keydown', { key, code, cancelable: true }));
      for (let i = 0; i < 1500; ++i) press('q', 'KeyQ');
      press('X', 'KeyX');
    });
    session.keys += `${'q'.repeat(1500)}X`;
    await waitIdle(session.page);
    await session.check('1500 beeps and the view');
    await session.close();
  });
});

describe('the end of the program and of the page', () => {
  test('E then Y ends the program and the page says so', async () => {
    const session = await Session.open();
    await session.type('EN\n');
    await session.check('E then N keeps the program');
    await session.type('EY\n');
    await session.page.waitForFunction(() => window.ffdPage.programEnded);
    const status = await session.page.$eval('#status', (element) => element.textContent);
    assert.match(status, /^The program has ended/);
    const native = replay(session.keys);
    native.cleanUp();
    assert.equal(native.status, 0);
    await session.check('the last screen');
    // Keys after the end change nothing.
    await session.page.keyboard.press('C');
    const { diff } = await session.compare();
    assert.equal(diff.count, 0);
    await session.close();
  });

  test('Ctrl+Z undoes and Ctrl+Y and Ctrl+Shift+Z redo as in ffd-replay; the warning follows', async () => {
    const session = await Session.open([smallMesh]);
    const page = session.page;
    const unsaved = () => page.evaluate(() => window.ffdPage.hasUnsavedWork());
    await session.type(`l${basename(smallMesh)}\nWA\n2\nssaved.raw\n`);
    await download(chromium.browser, page, 'saved.raw');
    assert.equal(await unsaved(), false, 'saved and downloaded');
    await session.type('N3\n3\n3\nTX\n.5\nF');
    assert.equal(await unsaved(), true, 'a node edit and F since the save');
    await session.type('{Ctrl+Z}');
    await session.check('F undone');
    await session.type('{Ctrl+Z}');
    await session.check('the node edit undone');
    assert.equal(await unsaved(), false, 'undone back to the saved state');
    await session.type('{Ctrl+Y}');
    assert.equal(await unsaved(), true, 'the node edit redone');
    await session.type('{Ctrl+Shift+Z}');
    await session.check('both redone');
    // At a prompt the keys are no part of the answer and undo nothing.
    await session.type('P{Ctrl+Z}1\n{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}{Ctrl+Z}');
    await session.check('undone to the start past a patch selection');
    const { native } = await session.compare();
    assert.match(native.text.split('\n')[27], /^Nothing to undo /);
    assert.equal(await unsaved(), true, 'the start is not the saved state');
    await session.close();
  });

  test('closing the tab warns while work is unsaved', async () => {
    const session = await Session.open([smallMesh]);
    const page = session.page;
    const unsaved = () => page.evaluate(() => window.ffdPage.hasUnsavedWork());
    assert.equal(await unsaved(), false, 'nothing typed yet');
    await session.type(`l${basename(smallMesh)}\nWA\n2\n`);
    assert.equal(await unsaved(), true, 'an edit since the start');
    await session.type('ssaved.raw\n');
    assert.equal(await unsaved(), true, 'saved in the page, not downloaded');
    await download(chromium.browser, page, 'saved.raw');
    assert.equal(await unsaved(), false, 'saved and downloaded');
    await session.type('WA\n2\n');
    assert.equal(await unsaved(), true, 'an edit since the save');
    assert.deepEqual(session.opened.problems, []);
    // The browser asks before closing.
    const asked = new Promise((resolve) => {
      page.once('dialog', async (dialog) => {
        resolve(dialog.type());
        await dialog.accept();
      });
    });
    await page.close({ runBeforeUnload: true });
    assert.equal(await asked, 'beforeunload');
    await session.opened.close();
  });
});

// The comparison itself: a page with one wrong palette entry, or with one key
// sent as another, must fail it.
describe('the comparison catches faults', () => {
  test('a wrong palette entry', async () => {
    // White (colour 15) comes out as #fffffe on the canvas.
    const session = await Session.open([], {
      beforeLoad: () => {
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function putWithFault(image, ...rest) {
          const data = image.data;
          for (let i = 0; i < data.length; i += 4) {
            if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) data[i + 2] = 254;
          }
          return put.call(this, image, ...rest);
        };
      },
    });
    const { diff, native } = await session.compare();
    let white = 0;
    for (let i = 0; i < native.pixels.length; i += 4) {
      if (native.pixels[i] === 255 && native.pixels[i + 1] === 255 && native.pixels[i + 2] === 255) {
        ++white;
      }
    }
    assert.ok(white > 1000, 'the start-up screen has white pixels');
    assert.equal(diff.count, white, 'exactly the white pixels differ');
    await session.close();
  });

  test('a wrong key code', async () => {
    // The page sends Backspace as Del.
    let replaced = false;
    const override = (path, bytes) => {
      if (path !== '/page.js') return bytes;
      const text = bytes.toString('utf8');
      const faulty = text.replace("Backspace: 'Backspace'", "Backspace: 'Del'");
      replaced = faulty !== text;
      return Buffer.from(faulty, 'utf8');
    };
    const session = await Session.open([], { override });
    assert.ok(replaced, 'the fault was put into the page');
    await session.type('i12{Backspace}');
    const { diff } = await session.compare();
    assert.ok(diff.count > 0, 'the unerased digit is seen');
    await session.close();
  });
});
