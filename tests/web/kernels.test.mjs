// The deformation tests compiled to WebAssembly (scripts/build-web builds them
// beside the page, build-web/wasm/tests/deform_tests.cjs) run under node: the
// WebAssembly SIMD kernel the page deforms with must give the portable code's
// bits, which a native test cannot check. Needs no browser.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';

import { pageFolder, root } from './support.mjs';

const program = join(dirname(pageFolder), 'tests/deform_tests.cjs');

test('the page kernel: the deformation tests pass in WebAssembly, the SIMD kernel among them', () => {
  assert.ok(existsSync(program), `${program} is missing: run scripts/build-web`);
  const run = spawnSync(process.execPath, [program], { cwd: root, encoding: 'utf8', maxBuffer: 1 << 26 });
  assert.equal(run.status, 0, `${run.stdout.slice(-4000)}\n${run.stderr.slice(-2000)}`);
  // The bit-for-bit cases of the SIMD kernel ran (none was skipped) and the
  // page's build chooses that kernel.
  const simdCases = run.stdout.match(/^\[ {7}OK \] \S+\/WebAssemblySIMD /gm) || [];
  assert.ok(simdCases.length >= 4, `only ${simdCases.length} WebAssembly SIMD cases passed`);
  assert.doesNotMatch(run.stdout, /SKIPPED \] \S+\/WebAssemblySIMD/);
  assert.match(run.stdout, /^\[ {7}OK \] DeformPaths\.FastestIsAvailableAndPortableAlwaysIs /m);
  assert.match(run.stdout, /^\[ {7}OK \] Seeded\/BlendKernelsOnNodeSet\./m);
});
