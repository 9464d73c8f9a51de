// One run of a child program of the modeller (ffd-import or ffd-export,
// compiled to WebAssembly with createChildProgram) in a Web Worker of its
// own, started by child_runner.js, which hands it the compiled code: the working folder's files are written
// into the program's own file system, its standard input is the bytes given,
// and its standard output is collected and handed back with its exit status.
// A trap, a stack overflow, running out of memory or a program that cannot
// be loaded ends the run with a state saying so; the runner then ends the
// worker.
'use strict';

const exited = 1;
const crashed = 2;
const tooMuchOutput = 3;
const noProgram = 4;

self.onmessage = async (event) => {
  const { programUrl, code, args, folder, files, input, outputLimit } = event.data;
  try {
    importScripts(programUrl);
  } catch (error) {
    self.postMessage({ state: noProgram });
    return;
  }
  let output = new Uint8Array(1 << 16);
  let length = 0;
  let tooMuch = false;
  let read = 0;
  const options = {
    noInitialRun: true,
    // The code the runner compiled, instantiated here with this run's imports.
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(code, imports).then((instance) => receive(instance, code),
        () => self.postMessage({ state: noProgram }));
      return {};
    },
    stdin: () => (read < input.length ? input[read++] : null),
    stdout: (byte) => {
      if (length >= outputLimit) {
        tooMuch = true;
        return;
      }
      if (length === output.length) {
        const larger = new Uint8Array(output.length * 2);
        larger.set(output);
        output = larger;
      }
      output[length++] = byte;
    },
    stderr: () => {},
    print: () => {},
    printErr: () => {},
  };
  let program;
  try {
    program = await createChildProgram(options);  // eslint-disable-line no-undef
  } catch (error) {
    self.postMessage({ state: noProgram });
    return;
  }
  let status;
  try {
    program.FS.mkdirTree(folder);
    for (const file of files) program.FS.writeFile(`${folder}/${file.name}`, file.bytes);
    files.length = 0;
    program.FS.chdir(folder);
    status = program.callMain(args);
  } catch (error) {
    self.postMessage({ state: crashed });
    return;
  }
  if (tooMuch) {
    self.postMessage({ state: tooMuchOutput });
    return;
  }
  const bytes = output.slice(0, length);
  self.postMessage({ state: exited, status, output: bytes, readAll: read >= input.length },
    [bytes.buffer]);
};
