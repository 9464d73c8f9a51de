import { launchBrowser, openPage, uploadFiles, typeKeys, canvasPixels, replay, differences } from './support.mjs';
import { readdirSync, statSync } from 'node:fs';
import { join, dirname, basename } from 'node:path';
const list = process.argv.slice(2);
const c = await launchBrowser();
for (const model of list) {
  const folder = dirname(model);
  const files = readdirSync(folder).map((n) => join(folder, n)).filter((p) => statSync(p).isFile() && statSync(p).size < 5e6);
  const o = await openPage(c.browser);
  try {
    await uploadFiles(o.page, files);
    const keys = `l${basename(model)}\nWA\n1.3\nfN2\n2\n2\nTZ\n.4\nF`;
    await typeKeys(o.page, keys);
    const n = replay(keys, files);
    const d = differences(await canvasPixels(o.page), n.pixels);
    console.log(d.count === 0 ? 'SAME' : `DIFF ${d.count}`, model, '|', n.text.split('\n')[27].trim().slice(0, 60), o.problems.join(' '));
    n.cleanUp();
  } catch (e) { console.log('ERROR', model, String(e).slice(0, 100)); }
  await o.close();
}
await c.close();
