// What a newcomer finds on the page, in headless chromium: the how-to and the
// key list (in the program's own menu texts, keys in a monospace face), the
// sample mesh (loaded as ffd-replay loads the same file), the file controls
// in view at 800 x 600, the sentence for phones, the favicon, the messages
// of a page opened from a file or served without its WebAssembly file, and
// "Start again" after the program has ended.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { serveFolder } from '../../web/serve.mjs';
import {
  browserSession, ballMesh, canvasPixels, differences, openPage,
  pageFolder, replay, typeKeys, uploadFiles, width,
} from './support.mjs';

const folders = [];
const session = browserSession(folders);

// The top of text row 27, where the load prompt's question and its messages stand.
const promptRowsTop = 26 * 16;

// The page's screen against ffd-replay's on `keys` with `files`, in the rows
// above `rows` pixels down: the number of differing pixels and the first few.
async function againstReplay(page, keys, files, rows) {
  const native = replay(keys, files);
  try {
    const web = await canvasPixels(page);
    return differences(web.subarray(0, rows * width * 4), native.pixels.subarray(0, rows * width * 4));
  } finally {
    native.cleanUp();
  }
}

// Waits until the status line's text matches `pattern`; returns the text.
async function statusMatching(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
    { timeout: 20000, polling: 20 }, pattern.source);
  return page.$eval('#status', (element) => element.textContent);
}

describe('a first visit', () => {
  test('the how-to names the workflow and the key list is the program\'s menu', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    const steps = await page.$$eval('#howto li', (items) => items.map((item) => item.textContent));
    const words = ['Load', 'Set up the grid', 'Select', 'Move', 'Deform', 'Save', 'Download'];
    assert.equal(steps.length, words.length);
    words.forEach((word, i) => assert.ok(steps[i].startsWith(word), `step ${i + 1}: ${steps[i]}`));
    assert.match(steps[4], /F/);
    // Every menu text of the key list stands on the program's own screen.
    const native = replay('');
    try {
      const rows = await page.$$eval('#keys td.menu', (cells) => cells.map((cell) => cell.textContent));
      assert.ok(rows.length >= 12);
      const screen = native.text.replace(/ +/g, ' ');
      for (const row of rows) {
        for (const part of row.split(/ (?=\[|Y\[|X\[)/)) {
          assert.ok(screen.includes(part), `"${part}" is on the program's screen`);
        }
      }
    } finally {
      native.cleanUp();
    }
    // Key names in a monospace face: "l" is as wide as "I" and "W".
    const widths = await page.evaluate(() => {
      const key = document.querySelector('#howto kbd');
      const measure = (text) => {
        const probe = key.cloneNode();
        probe.textContent = text;
        key.parentElement.append(probe);
        const size = probe.getBoundingClientRect().width;
        probe.remove();
        return size;
      };
      return [measure('lll'), measure('III'), measure('WWW')];
    });
    assert.equal(widths[0], widths[1], `l and I: ${widths}`);
    assert.equal(widths[0], widths[2], `l and W: ${widths}`);
    // A favicon that is a picture.
    const icon = await page.evaluate(() => new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(image.naturalWidth);
      image.onerror = () => resolve(0);
      image.src = document.querySelector('link[rel="icon"]').href;
    }));
    assert.ok(icon > 0, 'the favicon loads as a picture');
    assert.deepEqual(opened.problems, []);
    await opened.close();
  });

  test('at 800 x 600 the file controls are in view, and the screen beside them', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    await page.setViewport({ width: 800, height: 600 });
    await uploadFiles(page, [ballMesh]);
    await page.evaluate(() => window.scrollTo(0, 0));
    for (const selector of ['#upload', '#sample', '#files button[data-file="ball.raw"]',
      '#files button[data-load="ball.raw"]', '#status']) {
      const box = await page.$eval(selector, (element) => {
        const rect = element.getBoundingClientRect();
        return { top: rect.top, bottom: rect.bottom, left: rect.left, right: rect.right };
      });
      assert.ok(box.top >= 0 && box.bottom <= 600 && box.left >= 0 && box.right <= 800,
        `${selector} in view: ${JSON.stringify(box)}`);
    }
    const canvas = await page.$eval('#canvas', (element) => element.getBoundingClientRect().top);
    assert.ok(canvas < 300, `the screen starts at ${canvas}`);
    await opened.close();
  });

  test('the sample mesh loads as ffd-replay loads the same file', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    await page.click('#sample');
    await page.waitForSelector('#files button[data-file="torus.raw"]');
    await typeKeys(page, '');
    const text = await page.evaluate(() => sampleMeshText());
    assert.equal(text.trim().split('\n').length, 768, 'a torus of 768 triangles');
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-sample-'));
    folders.push(folder);
    writeFileSync(join(folder, 'torus.raw'), text);
    const diff = await againstReplay(page, 'ltorus.raw\n', [join(folder, 'torus.raw')], promptRowsTop);
    assert.equal(diff.count, 0, `above the prompt rows: ${diff.first.join('; ')}`);
    const focused = await page.evaluate(() => document.activeElement.id);
    assert.equal(focused, 'canvas', 'the keys go to the program after the button');
    await opened.close();
  });

  test('a phone is told that the modeller needs a keyboard; a desktop is not', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    const shown = () => page.$eval('#phone', (element) => getComputedStyle(element).display !== 'none');
    assert.equal(await shown(), false, 'no phone sentence on a desktop');
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
    await page.reload();
    await page.waitForFunction(() => window.ffdPage !== undefined);
    assert.equal(await shown(), true, 'the phone sentence shows on a touch screen without a mouse');
    assert.match(await page.$eval('#phone', (element) => element.textContent), /keyboard/);
    await opened.close();
  });
});

describe('a page that cannot start', () => {
  test('opened from a file, it says to serve it', async () => {
    const page = await session.chromium.browser.newPage();
    try {
      await page.goto(pathToFileURL(join(pageFolder, 'index.html')).href);
      const text = await statusMatching(page, /opened as a file/);
      assert.match(text, /scripts\/web/);
    } finally {
      await page.close();
    }
  });

  test('served without ffd-modeler.wasm, it names the missing file', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-nowasm-'));
    folders.push(folder);
    cpSync(pageFolder, folder, { recursive: true });
    unlinkSync(join(folder, 'ffd-modeler.wasm'));
    const { server, url } = await serveFolder(folder, 0);
    const page = await session.chromium.browser.newPage();
    try {
      await page.goto(url);
      const text = await statusMatching(page, /missing/);
      assert.match(text, /ffd-modeler\.wasm is missing on the server \(404\)/);
    } finally {
      await page.close();
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
    }
  });
});

describe('start again', () => {
  test('after E then Y, Start again runs the program anew with the same files', async () => {
    const opened = await openPage(session.chromium.browser);
    const page = opened.page;
    await uploadFiles(page, [ballMesh]);
    await typeKeys(page, 'lball.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\nFsbent.raw\nEY\n');
    await statusMatching(page, /has ended/);
    assert.equal(await page.$eval('#restart', (element) => element.hidden), false);
    const saved = await page.evaluate(() => window.ffdPage.fs.readFile('/work/bent.raw'));
    await page.click('#restart');
    await statusMatching(page, /^Running/);
    await typeKeys(page, '');
    assert.equal(await page.$eval('#restart', (element) => element.hidden), true);
    // Both files are there; the save not downloaded is still marked so.
    assert.ok(await page.$('#files button[data-file="ball.raw"]:not(.unsaved)'));
    assert.ok(await page.$('#files button[data-file="bent.raw"].unsaved'));
    // A fresh program: loading the saved file shows what ffd-replay shows.
    await typeKeys(page, 'lbent.raw\n');
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-again-'));
    folders.push(folder);
    writeFileSync(join(folder, 'bent.raw'), Buffer.from(Object.values(saved)));
    const diff = await againstReplay(page, 'lbent.raw\n', [join(folder, 'bent.raw')], 480);
    assert.equal(diff.count, 0, `the new run: ${diff.first.join('; ')}`);
    assert.deepEqual(opened.problems, []);
    await opened.close();
  });
});
