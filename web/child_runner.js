// The page's side of the modeller's child programs (ffd-import, ffd-export;
// src/backends/web_child_process.cpp is the program's side): each run is a
// Web Worker of its own (child_worker.js) given the program's name, its
// arguments, its standard input and a copy of the working folder, which
// answers once with the program's exit status and standard output, or ends
// in a crash. Ending a run (done, timed out or given up) ends its worker, so
// a runaway importer never outlives its load. Uses nothing of the document:
// it runs wherever the modeller runs (a window or a worker).
'use strict';

// The states the program's wait is told (web_child_process.cpp's ChildState).
const childRunning = 0;
const childExited = 1;
const childCrashed = 2;
const childNoProgram = 4;

// The programs a page runs: nothing else is ever loaded into a worker.
const childPrograms = new Set(['ffd-import', 'ffd-export']);

class ChildRunner {
  // `base`: the URL the programs' files are found beside; `folderFiles()`:
  // the working folder's path and its files, [{name, bytes}], for a child to read.
  constructor(base, folderFiles) {
    this.base = base;
    this.folderFiles = folderFiles;
    this.children = new Map();  // id -> {worker, result, waiters}
    this.code = new Map();      // program -> promise of its compiled WebAssembly.Module
    this.nextId = 1;
    this.started = 0;  // observed by the tests
  }

  // Starts `program` with `args` (strings) and `input` (a Uint8Array it may
  // keep); the run's id, or -1 when no worker can be made.
  start(program, args, input, outputLimit) {
    if (!childPrograms.has(program)) return -1;
    let worker;
    try {
      worker = new Worker(new URL('child_worker.js', this.base));
    } catch (error) {
      return -1;
    }
    const id = this.nextId++;
    const child = { worker, result: null, waiters: [] };
    const finish = (result) => {
      if (child.result !== null) return;
      child.result = result;
      worker.terminate();
      for (const wake of child.waiters.splice(0)) wake();
    };
    worker.onmessage = (event) => finish(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      finish({ state: childCrashed });
    };
    worker.onmessageerror = () => finish({ state: childCrashed });
    const { folder, files } = this.folderFiles();
    const programUrl = new URL(`${program}.js`, this.base).href;
    this.compiled(program).then((code) => {
      if (child.result !== null) return;  // ended meanwhile
      worker.postMessage({ programUrl, code, args, folder, files, input, outputLimit },
        [input.buffer, ...files.map((file) => file.bytes.buffer)]);
    }).catch(() => finish({ state: childNoProgram }));
    this.children.set(id, child);
    this.started += 1;
    return id;
  }

  // The program's WebAssembly code, fetched and compiled once for all its
  // runs (a worker instantiates it without compiling it again); a failed
  // fetch is tried again at the next run.
  compiled(program) {
    let code = this.code.get(program);
    if (code === undefined) {
      code = fetch(new URL(`${program}.wasm`, this.base)).then((response) => {
        if (!response.ok) throw new Error(`${program}.wasm: ${response.status}`);
        return response.arrayBuffer();
      }).then((bytes) => WebAssembly.compile(bytes));
      code.catch(() => this.code.delete(program));
      this.code.set(program, code);
    }
    return code;
  }

  // Resolves to the run's state once it has ended, or to childRunning after
  // `milliseconds`.
  wait(id, milliseconds) {
    const child = this.children.get(id);
    if (child === undefined) return Promise.resolve(childCrashed);
    if (child.result !== null) return Promise.resolve(child.result.state);
    return new Promise((resolve) => {
      const wake = () => {
        clearTimeout(timer);
        resolve(child.result.state);
      };
      const timer = setTimeout(() => {
        child.waiters.splice(child.waiters.indexOf(wake), 1);
        resolve(childRunning);
      }, milliseconds);
      child.waiters.push(wake);
    });
  }

  // What an ended run gave: {state, status, output, readAll}.
  result(id) {
    const child = this.children.get(id);
    return child !== undefined && child.result !== null ? child.result
      : { state: childCrashed, status: 1, output: new Uint8Array(0), readAll: false };
  }

  // Ends the run's worker (if it still runs) and forgets the run.
  end(id) {
    const child = this.children.get(id);
    if (child === undefined) return;
    child.worker.terminate();
    this.children.delete(id);
  }

  // How many runs have not been ended (observed by the tests).
  get live() { return this.children.size; }
}

if (typeof module !== 'undefined') module.exports = { ChildRunner, childExited, childNoProgram };
