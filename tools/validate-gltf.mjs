#!/usr/bin/env node
// Runs the Khronos glTF validator (npm gltf-validator) over every .glb and
// .gltf file named on the command line or found in a folder named there
// (not below it), with the files a glTF names read from its folder. Prints
// one line a file (tab-separated: "ok" or "errors", the errors, warnings,
// the file, and the first error's code and message) and exits 1 when any
// file has an error, 2 when none was found.
//   node tools/validate-gltf.mjs FILE_OR_FOLDER...
import { readFile, readdir, stat } from "node:fs/promises";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const validator = require("gltf-validator");

async function filesOf(names) {
  const files = [];
  for (const name of names) {
    if ((await stat(name)).isDirectory()) {
      for (const entry of (await readdir(name)).sort()) {
        if (/\.(glb|gltf)$/i.test(entry)) files.push(path.join(name, entry));
      }
    } else {
      files.push(name);
    }
  }
  return files;
}

export async function validateFile(file) {
  const bytes = await readFile(file);
  return validator.validateBytes(new Uint8Array(bytes), {
    uri: path.basename(file),
    maxIssues: 100,
    externalResourceFunction: async (uri) =>
      new Uint8Array(await readFile(path.resolve(path.dirname(file), decodeURIComponent(uri)))),
  });
}

async function main() {
  const files = await filesOf(process.argv.slice(2));
  if (files.length === 0) {
    console.error("validate-gltf: no .glb or .gltf file");
    process.exit(2);
  }
  let failed = 0;
  for (const file of files) {
    let report;
    try {
      report = await validateFile(file);
    } catch (error) {
      console.log(`errors\t1\t0\t${file}\tUNREADABLE\t${error}`);
      ++failed;
      continue;
    }
    const { numErrors, numWarnings, messages } = report.issues;
    const first = messages.find((m) => m.severity === 0);
    const detail = first ? `\t${first.code}\t${first.message} (${first.pointer ?? ""})` : "";
    console.log(`${numErrors ? "errors" : "ok"}\t${numErrors}\t${numWarnings}\t${file}${detail}`);
    if (numErrors) ++failed;
  }
  console.log(`${files.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

await main();
