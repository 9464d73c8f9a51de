// Measures the web page (not part of the test command):
//   scripts/build && scripts/build-web && node bench/web_page_bench.mjs
// - the sizes of ffd-modeler.wasm and ffd-modeler.js, raw and gzipped;
// - the time from navigation to the first frame (median of 7 loads);
// - a heavy session, five deformations of a 1666-triangle sphere typed at
//   once, in the page (from the first F to the program waiting again, and
//   the longest time the browser got no control) beside ffd-replay running
//   the same session (with and without the deformations, median of 7);
// - F on a sphere of 1,000,000 triangles (the page's WebAssembly SIMD kernel)
//   beside ffd-replay's F on one core (taskset -c 0), measured in the same run.
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { dirname, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { gzipSync } from 'node:zlib';

import {
  launchBrowser, openPage, pageFolder, replayProgram, typeKeys, uploadFiles, waitIdle,
  writeSphereMesh,
} from '../tests/web/support.mjs';

const runs = 7;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

for (const name of ['ffd-modeler.wasm', 'ffd-modeler.js', 'page.js', 'index.html']) {
  const bytes = readFileSync(join(pageFolder, name));
  console.log(`${name}: ${kb(bytes.length)} raw, ${kb(gzipSync(bytes, { level: 9 }).length)} gzipped`);
}

const mesh = writeSphereMesh();
const setup = 'lsphere.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\n';
const deformations = 'FFFFF';
const chromium = await launchBrowser();
try {
  const firstFrames = [];
  for (let i = 0; i < runs; ++i) {
    const opened = await openPage(chromium.browser);
    firstFrames.push(await opened.page.evaluate(() => window.ffdPage.firstFrameMs));
    await opened.close();
  }
  console.log(`first frame after navigation: ${median(firstFrames).toFixed(1)} ms (median of ${runs})`);

  const sessions = [];
  const pauses = [];
  for (let i = 0; i < runs; ++i) {
    const opened = await openPage(chromium.browser);
    const page = opened.page;
    await uploadFiles(page, [mesh]);
    await typeKeys(page, setup);
    // Times of every return to the browser: frames shown and key waits.
    await page.evaluate(() => {
      const page = window.ffdPage;
      page.benchTimes = [];
      const present = page.present.bind(page);
      const wait = page.waitForInput.bind(page);
      page.present = (...args) => { page.benchTimes.push(performance.now()); present(...args); };
      page.waitForInput = (wakeUp) => { page.benchTimes.push(performance.now()); wait(wakeUp); };
    });
    const start = await page.evaluate(() => performance.now());
    for (const key of deformations) await page.keyboard.press(key);
    await waitIdle(page);
    const times = await page.evaluate(() => window.ffdPage.benchTimes);
    const inSession = [start, ...times.filter((t) => t >= start)];
    sessions.push(inSession[inSession.length - 1] - start);
    let longest = 0;
    for (let k = 1; k < inSession.length; ++k) longest = Math.max(longest, inSession[k] - inSession[k - 1]);
    pauses.push(longest);
    await opened.close();
  }
  console.log(`page: five deformations of 1666 triangles ${median(sessions).toFixed(0)} ms, ` +
    `longest pause ${median(pauses).toFixed(0)} ms (medians of ${runs})`);
} finally {
  await chromium.close();
}

const folder = dirname(mesh);
const nativeRun = (keys) => {
  writeFileSync(join(folder, 'keys.txt'), keys);
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    spawnSync(replayProgram, ['--keys', 'keys.txt'], { cwd: folder });
    times.push(performance.now() - start);
  }
  return median(times);
};
const withDeformations = nativeRun(setup + deformations);
const without = nativeRun(setup);
console.log(`ffd-replay: the session ${withDeformations.toFixed(1)} ms, without the deformations ` +
  `${without.toFixed(1)} ms: the five deformations ${(withDeformations - without).toFixed(1)} ms`);
rmSync(folder, { recursive: true, force: true });

// F on a million triangles: the page (from the key to the program waiting
// again) beside ffd-replay on one core (the session with ten F less the
// session without, over ten), medians of 3.
const bigRuns = 5;
const bigMesh = writeSphereMesh(500, 1000);
const bigSetup = 'lsphere.raw\nWA\n1.3\nfN3\n3\n3\nTX\n.5\n';
const bigChromium = await launchBrowser();
const pageF = [];
try {
  for (let i = 0; i < bigRuns; ++i) {
    const opened = await openPage(bigChromium.browser);
    const page = opened.page;
    await uploadFiles(page, [bigMesh]);
    await typeKeys(page, bigSetup);
    await waitIdle(page);
    const start = await page.evaluate(() => performance.now());
    await page.keyboard.press('F');
    await page.waitForFunction(() => window.ffdPage.isIdle(), { timeout: 120000, polling: 5 });
    pageF.push(await page.evaluate((begin) => performance.now() - begin, start));
    await opened.close();
  }
} finally {
  await bigChromium.close();
}
const bigFolder = dirname(bigMesh);
const oneCoreRun = (keys) => {
  writeFileSync(join(bigFolder, 'keys.txt'), keys);
  const times = [];
  for (let i = 0; i < bigRuns; ++i) {
    const start = performance.now();
    spawnSync('taskset', ['-c', '0', replayProgram, '--keys', 'keys.txt'], { cwd: bigFolder });
    times.push(performance.now() - start);
  }
  return median(times);
};
// Ten F against none: a single F is lost in the noise of the load.
const nativeF = (oneCoreRun(`${bigSetup}FFFFFFFFFF`) - oneCoreRun(bigSetup)) / 10;
console.log(`F on 1,000,000 triangles: page ${median(pageF).toFixed(0)} ms, ffd-replay on one core ` +
  `${nativeF.toFixed(0)} ms: page / native ${(median(pageF) / nativeF).toFixed(2)} ` +
  `(medians of ${bigRuns}; ${availableParallelism()} cores here)`);
rmSync(bigFolder, { recursive: true, force: true });
