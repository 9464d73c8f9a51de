// The page's mesh formats in headless chromium, against ffd-replay on the
// same keys and files: models read by the importer worker (the same
// triangles and fit: the same screen, and the same RAW bytes once deformed
// and saved), models written by the exporter worker (the same bytes), a big
// mesh drawn through the same proxy (the same pixels), an importer that
// crashes in its worker (the load fails with the file's name and the page
// goes on), one given up with Esc and one ended at the time bound, and the
// file input's list of what it takes.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  browserSession, ballMesh, canvasPixels, differences, download,
  openPage, replay, root, typeKeys, uploadFiles, writeSphereMesh,
} from './support.mjs';

const models = join(root, 'tests/data/models');

const folders = [];
const session = browserSession(folders);

// A page with `files` uploaded, `keys` typed, compared with ffd-replay on the
// same keys and files: the same screen and beeps. Returns the page and
// ffd-replay's run (cleaned up by the caller).
async function sameAsReplay(files, keys, label) {
  const opened = await openPage(session.chromium.browser);
  if (files.length > 0) await uploadFiles(opened.page, files);
  await typeKeys(opened.page, keys);
  const native = replay(keys, files);
  const web = await canvasPixels(opened.page);
  const diff = differences(web, native.pixels);
  assert.equal(diff.count, 0,
    `${label}: ${diff.count} pixels differ from ffd-replay's, first ${diff.first.join('; ')}`);
  assert.equal(await opened.page.evaluate(() => window.ffdPage.beepCount), native.beeps,
    `${label}: beeps on the page and in ffd-replay`);
  return { opened, native };
}

// The prompt row of the page's screen as ffd-replay's text shows it.
function promptRow(native) { return native.text.split('\n')[27].trimEnd(); }

// Downloads `name` and checks it is byte for byte what ffd-replay saved.
async function expectSameFile(opened, native, name, label) {
  const saved = await download(session.chromium.browser, opened.page, name);
  const expected = readFileSync(join(native.folder, name));
  assert.ok(expected.length > 0, `${label}: ffd-replay saved ${name}`);
  assert.ok(saved.equals(expected),
    `${label}: the downloaded ${name} (${saved.length} bytes) is what ffd-replay saved (${expected.length})`);
}

async function finish(opened, native) {
  native.cleanUp();
  assert.deepEqual(opened.problems, [], 'no errors or warnings in the page');
  await opened.close();
}

describe('models in', () => {
  // Each model loaded, bent and saved as RAW: the screen after the load and
  // the saved triangles are ffd-replay's.
  const cases = [
    { name: 'OBJ with its materials', files: ['two_materials.obj', 'two_materials.mtl'] },
    { name: 'binary STL', files: ['pyramid.stl'] },
    { name: 'GLB', files: ['two_materials.glb'] },
    { name: 'PLY', files: ['tetrahedron.ply'] },
    { name: 'glTF with two instances', files: ['instanced.gltf'] },
  ];
  for (const { name, files } of cases) {
    test(`${name} reads as natively`, async () => {
      const paths = files.map((file) => join(models, file));
      const loaded = `l${files[0]}\n`;
      const first = await sameAsReplay(paths, loaded, `${name} loaded`);
      assert.doesNotMatch(promptRow(first.native), /Cannot|not/, `${name}: ${promptRow(first.native)}`);
      await finish(first.opened, first.native);
      const keys = `${loaded}WA\n1.3\nfN2\n2\n2\nTZ\n.4\nFsout.raw\n`;
      const bent = await sameAsReplay(paths, keys, `${name} bent and saved`);
      await expectSameFile(bent.opened, bent.native, 'out.raw', name);
      await finish(bent.opened, bent.native);
    });
  }
});

describe('models out', () => {
  // The bent ball saved in each format: the same bytes as ffd-replay's save
  // (and the same side files), and the saved file loads back alike.
  const cases = [
    { name: 'OBJ', file: 'out.obj', side: ['out.mtl'] },
    { name: 'STL', file: 'out.stl', side: [] },
    { name: 'GLB', file: 'out.glb', side: [] },
    { name: 'PLY', file: 'out.ply', side: [] },
  ];
  for (const { name, file, side } of cases) {
    test(`${name} saves as natively`, async () => {
      const keys = `lball.raw\nWA\n1.3\nfN2\n2\n2\nTZ\n.4\nFs${file}\nl${file}\n`;
      const { opened, native } = await sameAsReplay([ballMesh], keys, `${name} saved and loaded`);
      assert.equal(promptRow(native).slice(0, 20).trim(), '', `${name}: ${promptRow(native)}`);
      for (const saved of [file, ...side]) await expectSameFile(opened, native, saved, name);
      await finish(opened, native);
    });
  }

  test('a GLB made on the page is whole: its triangles load in ffd-replay as the page drew them', async () => {
    const keys = 'lball.raw\nWA\n1.3\nfN2\n2\n2\nTZ\n.4\nFsout.glb\n';
    const { opened, native } = await sameAsReplay([ballMesh], keys, 'GLB saved');
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-glb-'));
    folders.push(folder);
    const made = join(folder, 'out.glb');
    writeFileSync(made, await download(session.chromium.browser, opened.page, 'out.glb'));
    await finish(opened, native);
    const reloaded = await sameAsReplay([made], 'lout.glb\n', 'the page\'s GLB loaded');
    await finish(reloaded.opened, reloaded.native);
  });
});

describe('big meshes', () => {
  test('a mesh of more triangles than are drawn shows the same proxy as ffd-replay --png', async () => {
    // 20160 triangles: drawn through meshoptimizer's simplified proxy.
    const mesh = writeSphereMesh(120, 84);
    folders.push(dirname(mesh));
    const keys = 'lsphere.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\nF';
    const { opened, native } = await sameAsReplay([mesh], keys, 'the big mesh bent');
    await finish(opened, native);
  });
});

describe('a crashing importer', () => {
  test('an importer that overflows its stack in its worker: Cannot read NAME, and the page goes on', async () => {
    // Nodes nested 200000 deep: Assimp's COLLADA reader recurses until the
    // stack is gone, natively and in the worker.
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-deep-'));
    folders.push(folder);
    const deep = join(folder, 'deep.dae');
    const depth = 200000;
    writeFileSync(deep, '<?xml version="1.0"?>\n<COLLADA xmlns="http://www.collada.org/2005/11/' +
      'COLLADASchema" version="1.4.1"><library_visual_scenes><visual_scene id="s">' +
      '<node>'.repeat(depth) + '</node>'.repeat(depth) + '</visual_scene></library_visual_scenes>' +
      '<scene><instance_visual_scene url="#s"/></scene></COLLADA>\n');
    const keys = 'ldeep.dae\n';
    const crashed = await sameAsReplay([deep, ballMesh], keys, 'the crashed load');
    assert.match(promptRow(crashed.native), /^Cannot read deep\.dae\b/);
    assert.equal(await crashed.opened.page.evaluate(() => window.ffdPage.children.live), 0,
      'no worker is left');
    await typeKeys(crashed.opened.page, 'lball.raw\nF');
    crashed.native.cleanUp();
    const after = replay(`${keys}lball.raw\nF`, [deep, ballMesh]);
    const diff = differences(await canvasPixels(crashed.opened.page), after.pixels);
    assert.equal(diff.count, 0, `the next load: ${diff.first.join('; ')}`);
    await finish(crashed.opened, after);
  });
});

describe('giving an import up', () => {
  test('Esc typed during an import ends its worker: Stopped reading NAME, and the page goes on', async () => {
    // A grid of 400 x 400 squares: long enough to read that the Esc typed
    // with the load's Enter finds it running.
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-grid-'));
    folders.push(folder);
    const grid = join(folder, 'grid.obj');
    const side = 400;
    const lines = [];
    for (let i = 0; i <= side; ++i) {
      for (let j = 0; j <= side; ++j) lines.push(`v ${i / side} ${j / side} ${((i * j) % 7) / 70}`);
    }
    for (let i = 0; i < side; ++i) {
      for (let j = 0; j < side; ++j) {
        const a = i * (side + 1) + j + 1;
        lines.push(`f ${a} ${a + side + 1} ${a + side + 2}`, `f ${a} ${a + side + 2} ${a + 1}`);
      }
    }
    writeFileSync(grid, `${lines.join('\n')}\n`);
    const opened = await openPage(session.chromium.browser);
    await uploadFiles(opened.page, [grid, ballMesh]);
    await typeKeys(opened.page, 'lgrid.obj\n{Esc}');
    assert.equal(await opened.page.evaluate(() => window.ffdPage.children.live), 0,
      'no worker is left');
    // A failed load: the screen of a load of a missing file but for the
    // prompt row, which says something else; nothing of the grid is drawn.
    const failed = replay('lmissing.obj\n');
    const native = replay('lball.raw\nF', [ballMesh]);
    try {
      const web = await canvasPixels(opened.page);
      const promptTop = 27 * 16 * 640 * 4;
      const promptEnd = 28 * 16 * 640 * 4;
      const above = differences(web.subarray(0, promptTop), failed.pixels.subarray(0, promptTop));
      assert.equal(above.count, 0, `above the prompt row, a failed load: ${above.first.join('; ')}`);
      assert.notEqual(differences(web.subarray(promptTop, promptEnd),
        failed.pixels.subarray(promptTop, promptEnd)).count, 0, 'not the missing file\'s message');
      await typeKeys(opened.page, 'lball.raw\nF');
      const diff = differences(await canvasPixels(opened.page), native.pixels);
      assert.equal(diff.count, 0, `the next load: ${diff.first.join('; ')}`);
    } finally {
      failed.cleanUp();
    }
    await finish(opened, native);
  });
});

describe('an importer that never ends', () => {
  test('the worker is ended at the time bound, the load fails and the page goes on', async () => {
    // Assimp's terrain reader fails at once natively on this file and runs on
    // without end in the 32-bit worker: the 30 s bound of a small file ends it.
    const terrain = '/usr/share/assimp/models/TER/RealisticTerrain.ter';
    const opened = await openPage(session.chromium.browser);
    await uploadFiles(opened.page, [terrain, ballMesh]);
    const started = Date.now();
    await opened.page.keyboard.type('lRealisticTerrain.ter');
    await opened.page.keyboard.press('Enter');
    await opened.page.waitForFunction(() => window.ffdPage.isIdle(), { timeout: 45000, polling: 100 });
    const waited = Date.now() - started;
    assert.ok(waited >= 30000 && waited < 40000, `ended after ${waited} ms, at the 30 s bound`);
    assert.equal(await opened.page.evaluate(() => window.ffdPage.children.live), 0,
      'no worker is left');
    const failed = replay('lmissing.ter\n');
    const native = replay('lball.raw\nF', [ballMesh]);
    try {
      const promptTop = 27 * 16 * 640 * 4;
      const above = differences((await canvasPixels(opened.page)).subarray(0, promptTop),
        failed.pixels.subarray(0, promptTop));
      assert.equal(above.count, 0, `above the prompt row, a failed load: ${above.first.join('; ')}`);
      await typeKeys(opened.page, 'lball.raw\nF');
      const diff = differences(await canvasPixels(opened.page), native.pixels);
      assert.equal(diff.count, 0, `the next load: ${diff.first.join('; ')}`);
    } finally {
      failed.cleanUp();
    }
    await finish(opened, native);
  });
});

describe('the file input', () => {
  test('says what it takes: RAW, lattices, the model formats and their side files', async () => {
    const opened = await openPage(session.chromium.browser);
    const { accept, formats } = await opened.page.evaluate(() => ({
      accept: document.getElementById('upload').accept.split(','),
      formats: document.getElementById('formats').textContent,
    }));
    for (const extension of ['.raw', '.ffdl', '.obj', '.mtl', '.stl', '.glb', '.gltf', '.bin', '.ply',
      '.dae', '.fbx', 'image/*']) {
      assert.ok(accept.includes(extension), `${extension} among ${accept.join(' ')}`);
    }
    assert.match(formats, /\bOBJ\b.*\bPLY\b.*\bSTL\b/);
    assert.ok(!accept.includes('.') && !accept.includes('.raw.'), 'no empty extension');
    assert.deepEqual(opened.problems, []);
    await opened.close();
  });

  test('a file no importer reads gives a message that names it', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'ffd-web-bad-'));
    folders.push(folder);
    const bad = join(folder, 'broken.glb');
    writeFileSync(bad, 'glTF this is no binary glTF');
    const { opened, native } = await sameAsReplay([bad], 'lbroken.glb\n', 'the broken file');
    assert.match(promptRow(native), /^Cannot read broken\.glb/);
    await finish(opened, native);
  });
});
