// The keyboard and the browser, in headless chromium: Tab moves the focus
// between commands and stays with the program while an answer is typed; the
// function keys the program does not bind are the browser's; characters the
// program cannot show beep; a file whose name cannot be typed loads from its
// button; a cancelled file chooser gives the keys back; the browser's zoom
// sets the canvas's whole-number scale. The screens are ffd-replay's on the
// keys the program got.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  browserSession, canvasPixels, differences, openPage, replay,
  smallMesh, typeKeys, uploadFiles, waitIdle, width,
} from './support.mjs';

const folders = [];
const session = browserSession(folders);

const beeps = (page) => page.evaluate(() => window.ffdPage.beepCount);
const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

// The screen (above `rows` pixels down) against ffd-replay's on `keys` with
// `files`; the beeps as well.
async function expectReplay(page, keys, files, label, rows = 480) {
  const native = replay(keys, files);
  try {
    const web = await canvasPixels(page);
    const diff = differences(web.subarray(0, rows * width * 4), native.pixels.subarray(0, rows * width * 4));
    assert.equal(diff.count, 0, `${label}: ${diff.first.join('; ')}`);
    return native.beeps;
  } finally {
    native.cleanUp();
  }
}

// Records, for each key-down, whether the page took it from the browser (a
// listener after the page's own).
async function recordTaken(page) {
  await page.evaluate(() => {
    window.takenKeys = [];
    window.addEventListener('keydown', (event) => window.takenKeys.push([event.key, event.defaultPrevented]));
  });
}

describe('the keyboard and the browser', () => {
  test('Tab leaves the canvas between commands and stays with the program in an answer', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    await uploadFiles(page, [smallMesh]);
    await page.focus('#canvas');
    await page.keyboard.press('Tab');
    await waitIdle(page);
    assert.notEqual(await focused(page), 'canvas', 'Tab moved the focus on');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(page), 'canvas', 'Shift+Tab came back');
    assert.equal(await beeps(page), 0, 'no beep for a Tab the browser had');
    // In an answer Tab is the program's (ignored there, as natively).
    await typeKeys(page, 'l');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'canvas', 'Tab stayed in the answer');
    await typeKeys(page, 'five_triangles.raw\n');
    const nativeBeeps = await expectReplay(page, 'l{Tab}five_triangles.raw\n', [smallMesh], 'Tab in the answer');
    assert.equal(await beeps(page), nativeBeeps);
    // After the answer Tab is the browser's again.
    await page.keyboard.press('Tab');
    assert.notEqual(await focused(page), 'canvas');
    await opened.close();
  });

  test('function keys go to the browser; characters the program cannot show beep', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    await uploadFiles(page, [smallMesh]);
    await recordTaken(page);
    await page.focus('#canvas');
    const functionKeys = ['F1', 'F2', 'F3', 'F4', 'F6', 'F7', 'F8', 'F9', 'F10', 'F12'];
    for (const key of functionKeys) await page.keyboard.press(key);
    await waitIdle(page);
    const taken = await page.evaluate(() => window.takenKeys);
    assert.deepEqual(taken, functionKeys.map((key) => [key, false]), 'none was taken from the browser');
    assert.equal(await beeps(page), 0);
    // ü, €, ß and a dead key typed into the load prompt: each beeps and none
    // reaches the answer, so the name still loads.
    await typeKeys(page, 'lfive');
    await page.evaluate(() => {
      for (const [key, code] of [['ü', 'BracketLeft'], ['€', 'KeyE'], ['ß', 'Minus'], ['Dead', 'Equal']]) {
        document.getElementById('canvas').dispatchEvent(new KeyboardEvent('keydown',
          { key, code, bubbles: true, cancelable: true }));
      }
    });
    await typeKeys(page, '_triangles.raw\n');
    const nativeBeeps = await expectReplay(page, 'lfive_triangles.raw\n', [smallMesh], 'refused characters');
    assert.equal(await beeps(page), nativeBeeps + 4, 'one beep for each refused character');
    await opened.close();
  });

  test('a file whose name cannot be typed loads from its load button', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-names-'));
    folders.push(folder);
    const name = 'naïve €.raw';
    copyFileSync(smallMesh, join(folder, name));
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    await uploadFiles(page, [join(folder, name)]);
    await page.click(`#files button[data-load="${name}"]`);
    await waitIdle(page);
    assert.equal(await focused(page), 'canvas', 'the keys go back to the program');
    // As ffd-replay loading the same file under a name it can type, "naXve
    // ?.raw", down to the Info name row: there only the one cell of the "ï"
    // differs (the name shows one cell a character, "naïve ?.raw", not the
    // bytes of its UTF-8 form).
    const typed = 'naXve ?.raw';
    copyFileSync(smallMesh, join(folder, typed));
    const native = replay(`l${typed}\n`, [join(folder, typed)]);
    try {
      const rows = 27 * 16;
      const web = await canvasPixels(page);
      const diff = differences(web.subarray(0, rows * width * 4), native.pixels.subarray(0, rows * width * 4));
      const cells = new Set(diff.all.map(([x, y]) => `${Math.floor(x / 8)},${Math.floor(y / 16)}`));
      assert.deepEqual([...cells], ['64,26'], `the differing cells: ${[...cells].join(' ')}`);
    } finally {
      native.cleanUp();
    }
    assert.equal(await page.evaluate(() => window.ffdPage.fileNames().join('/')), name);
    await opened.close();
  });

  test('a cancelled file chooser gives the keys back to the program', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
    await chooser.cancel();
    await page.waitForFunction(() => document.activeElement.id === 'canvas', { timeout: 5000 });
    await typeKeys(page, 'q');
    assert.equal(await beeps(page), 1, 'the next key reached the program');
    await opened.close();
  });

  test('the browser zoom sets the whole-number scale of the canvas', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    const devicePixels = () => page.$eval('#canvas',
      (canvas) => Math.round(canvas.getBoundingClientRect().width * window.devicePixelRatio));
    for (const [zoom, scale] of [[1, 1], [1.5, 2], [2, 2], [3, 3], [1.25, 1]]) {
      await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: zoom });
      await page.waitForFunction((expected) => Math.round(document.getElementById('canvas')
        .getBoundingClientRect().width * window.devicePixelRatio) === expected, { timeout: 5000 }, 640 * scale)
        .catch(() => {});
      assert.equal(await devicePixels(), 640 * scale, `zoom ${zoom}`);
    }
    await opened.close();
  });
});
