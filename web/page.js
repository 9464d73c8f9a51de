// The page's half of the web backend (src/backends/web_backend.cpp): the canvas,
// the key queue, the files the user adds, downloads and removes, the bell,
// and the program's state line. The program calls the methods of the
// ModellerPage object (Module.page); the page never calls into the program: it
// queues keys and file changes and wakes the program when it waits.
'use strict';

// Browser key names (KeyboardEvent.key) and the names of the program's named
// keys; printable characters are sent as themselves. The program binds no
// function key, so F1-F12 are left to the browser (help, reload, full screen).
const namedKeys = {
  Enter: 'Enter', Escape: 'Esc', Tab: 'Tab', Backspace: 'Backspace',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
};

// What programKey gives for a character the program cannot show (ü, €, ß, a
// dead key): the page beeps, as the program does for a key it refuses.
const refusedKey = {};

// The program's own files in the working folder (a save's temporary file,
// ".ffd-save-PID-N.tmp"): never listed, and no added file takes such a name.
function isProgramFile(name) { return name.startsWith('.ffd-'); }

// The first of "NAME (2).EXT", "NAME (3).EXT", ... for which `taken` is false.
function freeName(name, taken) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : '';
  for (let k = 2; ; ++k) {
    const candidate = `${stem} (${k})${extension}`;
    if (!taken(candidate)) return candidate;
  }
}

// Files that models name beside them, offered by the file input besides the
// model formats and images: OBJ materials, glTF buffers, Ogre materials.
const modelSideFiles = ['mtl', 'bin', 'material'];

// Names of added files are shorter than this many UTF-8 bytes (the program's
// limit for the name of a dropped file).
const fileNameLimit = 1024;

// The bell: a square wave of this pitch (Hz), length (s) and loudness (0..1).
const bellFrequency = 800;
const bellSeconds = 0.1;
const bellVolume = 0.08;

// True when `key` is what the physical key `code` types without modifiers
// on a US layout ("f" or "F" on KeyF, "2" on Digit2).
function plainKeyOf(code, key) {
  if (code.startsWith('Key')) return key.toUpperCase() === code.slice(3);
  if (code.startsWith('Digit')) return key === code.slice(5);
  return false;
}

// The program's undo and redo keys: Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z (Cmd on
// a Mac), by the letter the layout types; null for any other event.
function undoKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const letter = event.key.toLowerCase();
  if (letter === 'z') return event.shiftKey ? 'Ctrl+Shift+Z' : 'Ctrl+Z';
  if (letter === 'y' && !event.shiftKey) return 'Ctrl+Y';
  return null;
}

// The program's key for a key-down event, or null when the page leaves the
// event to the browser (other shortcuts with Ctrl, Alt or Meta, keys of no
// meaning).
// AltGr characters count as typed characters: AltGr reports the AltGraph
// state or, on some systems, Ctrl and Alt together; Alt alone (Option on a
// Mac) types a character when it yields another one than the plain key.
function programKey(event) {
  const undo = undoKey(event);
  if (undo !== null) return undo;
  const key = event.key;
  const altGr = event.getModifierState('AltGraph') || (event.ctrlKey && event.altKey);
  const printable = key.length === 1 && key >= ' ' && key <= '~';
  if (!altGr) {
    if (event.ctrlKey || event.metaKey) return null;
    if (event.altKey && !(printable && !plainKeyOf(event.code, key))) return null;
  }
  if (Object.prototype.hasOwnProperty.call(namedKeys, key)) return namedKeys[key];
  if (printable) return key;
  return key === 'Dead' || Array.from(key).length === 1 ? refusedKey : null;
}

// The sample mesh the page makes itself: a torus of 16 x 24 quadrilaterals
// (768 triangles) in the world box, as RAW text (three corners a line).
function sampleMeshText() {
  const rings = 16;
  const segments = 24;
  const point = (i, j) => {
    const around = (2 * Math.PI * j) / segments;
    const tube = (2 * Math.PI * i) / rings;
    const radius = 0.55 + 0.22 * Math.cos(tube);
    return [radius * Math.cos(around), 0.22 * Math.sin(tube), radius * Math.sin(around)]
      .map((v) => v.toFixed(6)).join(' ');
  };
  const lines = [];
  for (let i = 0; i < rings; ++i) {
    for (let j = 0; j < segments; ++j) {
      lines.push(`${point(i, j)} ${point(i + 1, j)} ${point(i + 1, j + 1)}`);
      lines.push(`${point(i, j)} ${point(i + 1, j + 1)} ${point(i, j + 1)}`);
    }
  }
  return `${lines.join('\n')}\n`;
}
const sampleMeshName = 'torus.raw';

class ModellerPage {
  constructor(document) {
    this.document = document;
    this.canvas = document.getElementById('canvas');
    this.context = this.canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(this.canvas.width, this.canvas.height);
    this.statusLine = document.getElementById('status');
    this.bellLine = document.getElementById('bell');
    this.fileList = document.getElementById('files');
    this.note = document.getElementById('note');

    // Program key names or characters, oldest first from keyHead on: every
    // key typed is kept, however long the program works.
    this.keys = [];
    this.keyHead = 0;
    // Changes waiting for the working folder, in the order made: {name, bytes,
    // open} to write, {name, remove: true} to remove.
    this.files = [];
    this.dropped = [];       // names of dropped files written there, for the program to open
    this.wakeUp = null;      // resumes the program while it waits for input
    this.fs = null;          // the program's file system, once it has started
    this.folder = '';        // the working folder's path
    this.known = new Map();  // file name -> "size mtime" the user has (uploaded or downloaded)
    this.listed = '';        // what the file list shows, to redraw it only on change
    this.programUnsaved = false;  // the program's state differs from its last save
    this.answering = false;  // the program's prompt line reads an answer (it keeps Tab)
    this.carried = [];       // {name, bytes, had} for the working folder of a new start

    // Observed by the tests and shown to the user.
    this.beepCount = 0;
    this.frameCount = 0;
    this.workFrameCount = 0;   // frames shown during long work
    this.firstFrameMs = null;  // milliseconds from navigation to the first frame
    this.running = false;
    this.programEnded = false;
    this.waiting = false;      // the program waits for a key and none is queued

    this.audio = null;
    this.bellEnds = 0;

    // The importer and exporter runs, each in a worker of its own.
    this.children = new ChildRunner(document.baseURI, () => this.folderCopy());
  }

  // --- called by the program --------------------------------------------

  start(folder, fs) {
    this.folder = folder;
    this.fs = fs;
    this.running = true;
    // After "Start again": the files of the ended program, as the user had them.
    for (const file of this.carried.splice(0)) {
      const path = `${folder}/${file.name}`;
      try {
        fs.writeFile(path, file.bytes);
        if (file.had) this.known.set(file.name, this.signature(path));
      } catch (error) {
        this.showNote(`${file.name} could not be kept (${error.message || error}).`);
      }
    }
    this.setStatus('Running: type the command keys (E quits).', false);
  }

  // Whether the prompt line reads an answer: Tab is then the program's.
  answerOpen(open) { this.answering = open; }

  // `duringWork`: a frame shown while a command runs (at most every 16 ms).
  present(rgba, duringWork) {
    this.image.data.set(rgba);
    this.context.putImageData(this.image, 0, 0);
    this.frameCount += 1;
    if (duringWork) this.workFrameCount += 1;
    if (this.firstFrameMs === null) this.firstFrameMs = performance.now();
    this.refreshFiles();
  }

  hasKey() { return this.keyHead < this.keys.length; }

  takeKey() {
    if (!this.hasKey()) return '';
    const key = this.keys[this.keyHead];
    this.keyHead += 1;
    if (this.keyHead >= 1024 && this.keyHead * 2 >= this.keys.length) {
      this.keys = this.keys.slice(this.keyHead);
      this.keyHead = 0;
    }
    return key;
  }

  hasDroppedFile() { return this.dropped.length > 0; }

  takeDroppedFile() { return this.dropped.length > 0 ? this.dropped.shift() : ''; }

  // Makes the queued changes in the working folder (the program is idle at a
  // key wait, or has ended). An added file never replaces a file the program
  // saved that was not downloaded since: it is added under a free name.
  storeFiles() {
    if (this.files.length === 0) return;
    for (const file of this.files.splice(0)) {
      if (file.remove) {
        this.removeNow(file.name);
        continue;
      }
      let name = file.name;
      if (this.unsavedFiles().includes(name)) {
        name = freeName(name, (candidate) => this.exists(candidate));
        this.showNote(`${file.name} is a saved file not downloaded yet: the added file is ${name}.`);
      }
      const path = `${this.folder}/${name}`;
      try {
        this.fs.writeFile(path, file.bytes);
        this.known.set(name, this.signature(path));
        if (file.open && this.running) this.dropped.push(name);
      } catch (error) {
        this.showNote(`${file.name} could not be added (${error.message || error}).`);
      }
    }
    this.refreshFiles();
  }

  waitForInput(wakeUp) {
    this.wakeUp = wakeUp;
    this.waiting = true;
  }

  bell() {
    this.beepCount += 1;
    this.bellLine.textContent = `Beeps: ${this.beepCount}`;
    this.sound();
  }

  // The file input offers RAW files, lattice files, the model formats the
  // program reads and the files models name beside them (materials, buffers,
  // textures); the list of formats is shown beside it.
  setModelExtensions(extensions) {
    const upload = this.document.getElementById('upload');
    const models = extensions.filter((extension) => extension !== '' && extension !== 'raw');
    const accepted = ['raw', 'ffdl', ...models, ...modelSideFiles].map((extension) => `.${extension}`);
    upload.accept = [...accepted, 'image/*'].join(',');
    const formats = this.document.getElementById('formats');
    if (formats !== null) {
      formats.textContent = `RAW, lattices (.ffdl) and ${models.length} model formats: ` +
        models.map((extension) => extension.toUpperCase()).join(', ') + '.';
    }
  }

  // The child programs (web_child_process.cpp): start, wait (a promise of
  // the state), the result of an ended run, and the end of a run.
  startChild(program, args, input, outputLimit) {
    return this.children.start(program, args, input, outputLimit);
  }

  awaitChild(id, milliseconds) { return this.children.wait(id, milliseconds); }

  childResult(id) { return this.children.result(id); }

  endChild(id) { this.children.end(id); }

  // True once for an Esc typed while the program waits on work the user may
  // give up (an import): it and the keys before it are dropped.
  takeCancel() {
    const escape = this.keys.indexOf('Esc', this.keyHead);
    if (escape < 0) return false;
    this.keyHead = escape + 1;
    return true;
  }

  // After each command: whether the work differs from what was last saved.
  unsavedWork(unsaved) { this.programUnsaved = unsaved; }

  ended() {
    this.running = false;
    this.programEnded = true;
    this.wakeUp = null;
    this.waiting = false;
    this.setStatus('The program has ended: "Start again" starts it anew with the same files.', true);
    this.refreshFiles();
    const restart = this.document.getElementById('restart');
    if (restart !== null) restart.hidden = false;
  }

  // A new run of the program after it has ended, with the working folder's
  // files (a saved file not downloaded stays marked so); `launch` makes the
  // program anew.
  startAgain(launch) {
    if (!this.programEnded) return;
    this.carried = this.fileNames().map((name) => {
      const path = `${this.folder}/${name}`;
      return { name, bytes: this.fs.readFile(path), had: this.known.get(name) === this.signature(path) };
    });
    this.known = new Map();
    this.keys = [];
    this.keyHead = 0;
    this.files = [];
    this.dropped = [];
    this.wakeUp = null;
    this.fs = null;
    this.listed = '';
    this.programUnsaved = false;
    this.answering = false;
    this.programEnded = false;
    this.waiting = false;
    const restart = this.document.getElementById('restart');
    if (restart !== null) restart.hidden = true;
    this.setStatus('Starting again...', false);
    this.canvas.focus();
    launch();
  }

  // Loads the sample mesh (a generated torus), as a dropped file is loaded.
  loadSample() {
    this.files.push({ name: sampleMeshName, bytes: new TextEncoder().encode(sampleMeshText()), open: true });
    this.applyChanges();
    this.canvas.focus();
  }

  // Loads a file of the working folder, as if it had been dropped (for
  // names that cannot be typed).
  openListed(name) {
    this.canvas.focus();
    if (!this.running || !this.exists(name)) return;
    this.dropped.push(name);
    this.resume();
  }

  // --- the page's events ----------------------------------------------------

  onKeyDown(event) {
    if (event.isComposing) return;
    const key = programKey(event);
    if (key === null) return;
    // Enter and Space on the file input and the file buttons keep their meaning.
    const target = event.target;
    const control = target && (target.tagName === 'INPUT' || target.tagName === 'BUTTON' ||
      target.tagName === 'SUMMARY' || target.tagName === 'A');
    if (control && (key === 'Enter' || key === ' ')) return;
    // Tab moves the focus through the page, except while an answer is typed
    // on the screen.
    if (key === 'Tab' && !(this.running && this.answering && target === this.canvas)) return;
    event.preventDefault();
    if (!this.running) return;
    if (key === refusedKey) {
      this.bell();
      return;
    }
    this.keys.push(key);
    this.resume();
  }

  // Queues files for the working folder; `open`: the program opens each
  // (files dropped on the page), as a window opens the files dropped on it.
  async addFiles(fileList, open) {
    for (const file of Array.from(fileList)) {
      const name = file.name;
      if (name === '' || name === '.' || name === '..' || name.includes('/')) continue;
      if (isProgramFile(name)) {
        this.showNote(`${name} is not added: names starting with .ffd- are the program's own.`);
        continue;
      }
      if (new TextEncoder().encode(name).length >= fileNameLimit) {
        this.showNote(`${name.slice(0, 40)}... has too long a name.`);
        continue;
      }
      try {
        this.files.push({ name, bytes: new Uint8Array(await file.arrayBuffer()), open });
      } catch (error) {
        this.showNote(`${name} could not be read (a folder?).`);
      }
    }
    this.applyChanges();
  }

  // Removes `name` from the working folder; a saved file that was not
  // downloaded since is removed only when the user agrees.
  remove(name) {
    if (this.unsavedFiles().includes(name) &&
        !window.confirm(`${name} was saved and not downloaded. Remove it all the same?`)) {
      return;
    }
    this.files.push({ name, remove: true });
    this.applyChanges();
  }

  download(name) {
    const path = `${this.folder}/${name}`;
    let bytes;
    try {
      bytes = this.fs.readFile(path);
    } catch (error) {
      this.showNote(`${name} is no longer in the working folder.`);
      this.refreshFiles();
      return;
    }
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = this.document.createElement('a');
    link.href = url;
    link.download = name;
    this.document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    this.known.set(name, this.signature(path));
    this.refreshFiles(true);
  }

  // True while closing the tab would lose work: the program's mesh or
  // lattice changed since it last saved a file (an undo back to the saved
  // state is saved), keys not yet taken, or a saved file that has not been
  // downloaded.
  hasUnsavedWork() {
    if (this.running && (this.programUnsaved || this.hasKey())) return true;
    return this.unsavedFiles().length > 0;
  }

  // True when the program waits for a key and the page has no key or file
  // for it, or when the program has ended.
  isIdle() {
    if (this.programEnded) return true;
    return this.waiting && !this.hasKey() && this.files.length === 0 &&
      this.dropped.length === 0;
  }

  // --- helpers --------------------------------------------------------------

  // The queued folder changes are made at the program's next key wait (so no
  // file changes under a command), or at once when the program has ended.
  applyChanges() {
    if (this.running) this.resume();
    else if (this.fs !== null) this.storeFiles();  // the program has ended: files can still be listed
  }

  removeNow(name) {
    try {
      this.fs.unlink(`${this.folder}/${name}`);
    } catch (error) {
      // already gone
    }
    this.known.delete(name);
  }

  // The working folder and a copy of each of its files, for a child program.
  folderCopy() {
    const files = this.fileNames().map((name) => ({
      name, bytes: this.fs.readFile(`${this.folder}/${name}`),
    }));
    return { folder: this.folder, files };
  }

  exists(name) {
    try {
      this.fs.stat(`${this.folder}/${name}`);
      return true;
    } catch (error) {
      return false;
    }
  }

  resume() {
    if (this.wakeUp === null) return;
    const wakeUp = this.wakeUp;
    this.wakeUp = null;
    this.waiting = false;
    setTimeout(wakeUp, 0);  // outside the event handler
  }

  signature(path) {
    const stat = this.fs.stat(path);
    return `${stat.size} ${stat.mtime.getTime()}`;
  }

  fileNames() {
    if (this.fs === null) return [];
    let names;
    try {
      names = this.fs.readdir(this.folder);
    } catch (error) {
      return [];
    }
    return names
      .filter((name) => name !== '.' && name !== '..' && !isProgramFile(name))
      .filter((name) => this.fs.isFile(this.fs.stat(`${this.folder}/${name}`).mode))
      .sort();
  }

  unsavedFiles() {
    return this.fileNames().filter(
      (name) => this.known.get(name) !== this.signature(`${this.folder}/${name}`));
  }

  refreshFiles(force = false) {
    const names = this.fileNames();
    const state = names.map((name) => `${name}:${this.signature(`${this.folder}/${name}`)}`)
      .join('/');
    if (!force && state === this.listed) return;
    this.listed = state;
    const unsaved = new Set(this.unsavedFiles());
    this.fileList.replaceChildren(...names.map((name) => {
      const size = this.fs.stat(`${this.folder}/${name}`).size;
      const item = this.document.createElement('li');
      const button = this.document.createElement('button');
      button.type = 'button';
      button.dataset.file = name;
      button.title = unsaved.has(name) ? `Download ${name} (not downloaded since it was saved)`
        : `Download ${name}`;
      if (unsaved.has(name)) button.classList.add('unsaved');
      const label = this.document.createElement('span');
      label.textContent = name;
      const bytes = this.document.createElement('span');
      bytes.className = 'size';
      bytes.textContent = `${size} B`;
      button.append(label, bytes);
      button.addEventListener('click', () => this.download(name));
      const remove = this.document.createElement('button');
      remove.type = 'button';
      remove.className = 'remove';
      remove.dataset.remove = name;
      remove.title = `Remove ${name} from the working folder`;
      remove.setAttribute('aria-label', remove.title);
      remove.textContent = '\u00d7';
      remove.addEventListener('click', () => this.remove(name));
      const load = this.document.createElement('button');
      load.type = 'button';
      load.className = 'load';
      load.dataset.load = name;
      load.title = `Load ${name} (as if dropped on the page)`;
      load.setAttribute('aria-label', load.title);
      load.textContent = 'load';
      load.addEventListener('click', () => this.openListed(name));
      item.append(button, load, remove);
      return item;
    }));
  }

  setStatus(text, ended) {
    this.statusLine.textContent = text;
    this.statusLine.classList.toggle('ended', ended);
  }

  showNote(text) { this.note.textContent = text; }

  sound() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    if (this.audio === null) {
      try {
        this.audio = new AudioContext();
      } catch (error) {
        return;
      }
    }
    const now = this.audio.currentTime;
    if (now < this.bellEnds) return;  // a bell already sounding is not lengthened
    const oscillator = this.audio.createOscillator();
    const gain = this.audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = bellFrequency;
    gain.gain.value = bellVolume;
    oscillator.connect(gain).connect(this.audio.destination);
    oscillator.start(now);
    oscillator.stop(now + bellSeconds);
    this.bellEnds = now + bellSeconds;
  }
}

// The canvas's scale: a whole number of device pixels a screen pixel, so every
// pixel stays sharp. It follows the browser's zoom (Ctrl + and Ctrl -, and the
// screen's own pixel ratio): the zoom rounded to a whole number, at least 1;
// at 100 % on a plain screen 1, at 200 % 2. Returns the scale.
function canvasScale(ratio) { return Math.max(1, Math.round(ratio)); }

function fitCanvas(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const scale = canvasScale(ratio);
  canvas.style.width = `${canvas.width * scale / ratio}px`;
  canvas.style.height = `${canvas.height * scale / ratio}px`;
  return scale;
}

// Calls `changed` whenever the device pixel ratio changes (zoom, another
// screen): the browser says so through a resolution query; where it does not
// (some emulations) a look twice a second finds it.
function watchPixelRatio(changed) {
  let ratio = window.devicePixelRatio || 1;
  const check = () => {
    const now = window.devicePixelRatio || 1;
    if (now === ratio) return;
    ratio = now;
    changed();
    listen();
  };
  const listen = () => {
    window.matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', check, { once: true });
  };
  listen();
  setInterval(check, 500);
}

// Why the program did not start, in words a user can act on.
async function startFailure(error) {
  if (window.location.protocol === 'file:') {
    return 'This page was opened as a file, and browsers do not let such a page load the ' +
      'program (ffd-modeler.wasm). Serve the folder instead: run scripts/web (or node ' +
      'web/serve.mjs FOLDER) and open the address it prints.';
  }
  try {
    const answer = await fetch('ffd-modeler.wasm', { method: 'HEAD', cache: 'no-store' });
    if (!answer.ok) {
      return `The program's file ffd-modeler.wasm is missing on the server (${answer.status}): ` +
        'build the page with scripts/build-web and serve build-web/wasm/page.';
    }
  } catch (failure) {
    return 'The server does not answer: is it still running?';
  }
  return `The program could not start: ${error && error.message ? error.message : error}`;
}

// Sets up the page and starts the program made by createModeller.
function startModellerPage(createModeller) {
  const page = new ModellerPage(document);
  window.ffdPage = page;
  const canvas = page.canvas;
  fitCanvas(canvas);
  window.addEventListener('resize', () => fitCanvas(canvas));
  watchPixelRatio(() => fitCanvas(canvas));

  window.addEventListener('keydown', (event) => page.onKeyDown(event));
  const upload = document.getElementById('upload');
  upload.addEventListener('change', async () => {
    await page.addFiles(upload.files, false);
    upload.value = '';
    canvas.focus();
  });
  // A chooser closed without a file gives the keys back to the program.
  upload.addEventListener('cancel', () => canvas.focus());
  const sample = document.getElementById('sample');
  if (sample !== null) sample.addEventListener('click', () => page.loadSample());
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
  });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    page.addFiles(event.dataTransfer.files, true);
  });
  window.addEventListener('beforeunload', (event) => {
    if (!page.hasUnsavedWork()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // A failed start is said on the status line in words a user can act on.
  const launch = () => {
    if (typeof createModeller !== 'function') {
      startFailure('ffd-modeler.js is missing').then((text) => page.setStatus(text, true));
      return;
    }
    createModeller({ page }).catch(async (error) => {
      page.setStatus(await startFailure(error), true);
    });
  };
  const restart = document.getElementById('restart');
  if (restart !== null) restart.addEventListener('click', () => page.startAgain(launch));

  canvas.focus();
  launch();
}
