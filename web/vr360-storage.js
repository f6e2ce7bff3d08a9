// vr360-storage.js: where the browser build keeps its data directory, loaded by the page before
// the app (vr360.js):
//   - the data directory (DATA_DIR, given to the app as --data-dir) is emscripten's IDBFS: its
//     files live in the page's memory and are copied to the origin's IndexedDB by a sync. start()
//     mounts it and fills it from IndexedDB before the app's main runs (a run dependency);
//   - persist(what) is the app's Storage().Persist: it starts a sync; one asked for while another
//     runs follows it, and a failed one is logged with `what` (the files in memory stay, the next
//     persist tries again). A sync is one IndexedDB transaction, so after a reload the directory
//     is as one sync or the one before it left it, never a mix.
//   - installed files keep their bytes in the origin-private file system (OPFS), outside the
//     page's memory: the app's file store (src/engine/storage/web/PageFileStore.cpp) writes a
//     stub in the data directory that names them, then asks the storage worker started here
//     (attachFiles) to write and read them through a channel in the wasm memory. sweepFiles()
//     frees the bytes that no stub names any more (a removed content, a failed or cut install):
//     at the start and after each persist;
//   - vr360Web.storedFileUrl(path) resolves to a URL a <video> element plays for an installed
//     file at `path` in the data directory (a blob: URL of the OPFS file), or null when its bytes
//     are not kept there.
// Threads: the page's main thread only; the storage worker has its own.
'use strict';

(function () {
  const DATA_DIR = '/data';
  const FILES_DIR = 'vr360-files';  // in OPFS: the installed files' bytes, each named by its key
  const STUB_MAGIC = 'vr360-stored-file 1\n';
  const KEY_CHARS = 32;
  const state = {
    ready: false,     // the data directory is filled
    worker: null,     // the storage worker
    sweeping: null,   // the running sweep
    sweepAgain: false,
    urls: new Map(),  // key -> blob: URL handed out

    syncing: false,
    waiting: [],  // what the persists asked for while a sync ran
    finish: null, // ends the running sync (its callback, or the abort of its transaction)
  };

  function log(text) {
    console.log('vr360-storage: ' + text);
  }

  function logError(text) {
    console.error('vr360-storage: ' + text);
  }

  function describe(error) {
    if (!error) return 'unknown error';
    return (error.name ? error.name + ': ' : '') + (error.message || String(error));
  }

  // IDBFS (emscripten 3.1.6) never calls back when its transaction aborts (a full quota ends a
  // transaction that way), so the abort of each transaction it opens ends the sync too.
  function watchAborts() {
    const db = IDBFS.dbs[DATA_DIR];
    if (!db || db.vr360Watched) return;
    db.vr360Watched = true;
    const open = db.transaction.bind(db);
    db.transaction = function (...args) {
      const transaction = open(...args);
      transaction.addEventListener('abort', () => {
        if (state.finish) state.finish(transaction.error || new Error('the transaction was aborted'));
      });
      return transaction;
    };
  }

  function sync(populate, what, done) {
    let finished = false;
    state.finish = (error) => {
      if (finished) return;
      finished = true;
      state.finish = null;
      done(error || null);
    };
    const finish = state.finish;
    try {
      FS.syncfs(populate, (error) => finish(error));
      watchAborts();
    } catch (error) {
      finish(error);
    }
  }

  function persist(what) {
    if (state.syncing) {
      if (!state.waiting.includes(what)) state.waiting.push(what);
      return;
    }
    state.syncing = true;
    sync(false, what, (error) => {
      state.syncing = false;
      if (error) logError(what + ' not kept in the browser\'s storage: ' + describe(error));
      sweepFiles();
      if (state.waiting.length) persist(state.waiting.splice(0).join(', '));
    });
  }

  // Mounts the data directory and fills it before main (the caller is a preRun of the page).
  function start() {
    startWorker();
    FS.mkdirTree(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    addRunDependency('vr360-storage');
    state.syncing = true;
    sync(true, 'start', (error) => {
      state.syncing = false;
      if (error) logError('the stored data directory cannot be read, it starts empty: ' + describe(error));
      state.ready = true;
      removeRunDependency('vr360-storage');
      sweepFiles();
      if (state.waiting.length) persist(state.waiting.splice(0).join(', '));
    });
    // Kept unless the user clears it, where the browser grants that (it may ask or decline).
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then((granted) => {
        if (!granted) log('the browser may clear the stored contents when it runs short of space');
      }, () => {});
    }
  }


  // The storage worker's code (run from a blob: URL). It answers the app's requests in the channel
  // at `control` in the wasm memory, one at a time; see PageFileStore.cpp for the layout.
  function storageWorker() {
    const OP = {create: 1, write: 2, closeWrite: 3, abortWrite: 4, open: 5, read: 6, closeRead: 7};
    const FAILURE = {none: 0, noSpace: 1, notFound: 2, io: 3};
    const files = new Map();  // handle -> {key, access} (writing) or {file} (reading)
    let nextHandle = 1;
    let memory = null;
    let control = 0;
    let folder = null;

    function filesDir() {
      if (!folder) folder = navigator.storage.getDirectory().then((root) => root.getDirectoryHandle('vr360-files', {create: true}));
      return folder;
    }

    function failureOf(error) {
      if (error && error.name === 'QuotaExceededError') return FAILURE.noSpace;
      if (error && error.name === 'NotFoundError') return FAILURE.notFound;
      return FAILURE.io;
    }

    async function answer(view) {
      const op = view.getInt32(control + 8, true);
      const handle = view.getInt32(control + 12, true);
      const keyAt = view.getInt32(control + 16, true);
      const keyLength = view.getInt32(control + 20, true);
      const buffer = view.getInt32(control + 24, true) >>> 0;
      const length = view.getInt32(control + 28, true);
      const offset = view.getFloat64(control + 32, true);
      const key = () => new TextDecoder().decode(new Uint8Array(memory.buffer, keyAt, keyLength).slice());
      const entry = files.get(handle);
      switch (op) {
        case OP.create: {
          const file = await (await filesDir()).getFileHandle(key(), {create: true});
          const access = await file.createSyncAccessHandle();
          access.truncate(0);
          const made = nextHandle++;
          files.set(made, {key: key(), access});
          return {handle: made};
        }
        case OP.write: {
          const source = new Uint8Array(memory.buffer, buffer, length);
          let written;
          try {
            written = entry.access.write(source, {at: offset});
          } catch (error) {
            if (!(error instanceof TypeError)) throw error;
            written = entry.access.write(source.slice(), {at: offset});  // a copy off the shared memory
          }
          if (written !== length) return {failure: FAILURE.noSpace};
          return {result: written};
        }
        case OP.closeWrite:
          files.delete(handle);
          try {
            entry.access.flush();
          } finally {
            entry.access.close();
          }
          return {};
        case OP.abortWrite:
          files.delete(handle);
          try {
            entry.access.close();
            await (await filesDir()).removeEntry(entry.key);
          } catch (error) {
            // the page's sweep frees it
          }
          return {};
        case OP.open: {
          const file = await (await (await filesDir()).getFileHandle(key())).getFile();
          const made = nextHandle++;
          files.set(made, {file});
          return {handle: made, result: file.size};
        }
        case OP.read: {
          const bytes = new Uint8Array(await entry.file.slice(offset, offset + length).arrayBuffer());
          new Uint8Array(memory.buffer, buffer, bytes.length).set(bytes);
          return {result: bytes.length};
        }
        case OP.closeRead:
          files.delete(handle);
          return {};
        default:
          return {failure: FAILURE.io};
      }
    }

    async function serve() {
      const slot = (index) => (control >> 2) + index;
      let answered = Atomics.load(new Int32Array(memory.buffer), slot(1));
      for (;;) {
        let words = new Int32Array(memory.buffer);
        const request = Atomics.load(words, slot(0));
        if (request === answered) {
          const wait = Atomics.waitAsync(words, slot(0), answered, 1000);
          if (wait.async) await wait.value;
          continue;
        }
        let reply;
        try {
          reply = await answer(new DataView(memory.buffer));
        } catch (error) {
          console.error('vr360-storage: ' + (error.name || 'Error') + ': ' + error.message);
          reply = {failure: failureOf(error)};
        }
        const view = new DataView(memory.buffer);
        view.setInt32(control + 12, reply.handle || 0, true);
        view.setFloat64(control + 40, reply.result || 0, true);
        view.setInt32(control + 48, reply.failure || FAILURE.none, true);
        words = new Int32Array(memory.buffer);
        answered = request;
        Atomics.store(words, slot(1), request);
        Atomics.notify(words, slot(1));
      }
    }

    self.onmessage = (event) => {
      memory = event.data.memory;
      control = event.data.control;
      serve();
    };
  }

  function hasFiles() {
    return !!(navigator.storage && navigator.storage.getDirectory && self.crossOriginIsolated);
  }

  // The storage worker starts with the page: one started later, while the app's main thread
  // waits on it, would not start until that wait ends.
  function startWorker() {
    if (state.worker || !hasFiles()) return;
    const code = new Blob(['(' + storageWorker.toString() + ')();'], {type: 'text/javascript'});
    state.worker = new Worker(URL.createObjectURL(code), {name: 'vr360-storage'});
    state.worker.onerror = (event) => logError('the storage worker failed: ' + event.message);
  }

  // Hands the app's channel to the storage worker; false when the page has no OPFS.
  function attachFiles(memory, control) {
    startWorker();
    if (!state.worker) return false;
    state.worker.postMessage({memory, control});
    return true;
  }

  // The key the stub at `path` names, or null when it is no stub.
  function stubKey(path) {
    try {
      const info = FS.stat(path);
      if (!FS.isFile(info.mode) || info.size !== STUB_MAGIC.length + KEY_CHARS + 1) return null;
      const text = FS.readFile(path, {encoding: 'utf8'});
      if (!text.startsWith(STUB_MAGIC) || !text.endsWith('\n')) return null;
      return text.slice(STUB_MAGIC.length, STUB_MAGIC.length + KEY_CHARS);
    } catch (error) {
      return null;
    }
  }

  // Every key a stub under `dir` names.
  function keysUnder(dir, keys) {
    let names = [];
    try {
      names = FS.readdir(dir);
    } catch (error) {
      return keys;
    }
    for (const name of names) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      let info;
      try {
        info = FS.lstat(path);
      } catch (error) {
        continue;
      }
      if (FS.isDir(info.mode)) {
        keysUnder(path, keys);
      } else {
        const key = stubKey(path);
        if (key) keys.add(key);
      }
    }
    return keys;
  }

  function filesFolder() {
    return navigator.storage.getDirectory().then((root) => root.getDirectoryHandle(FILES_DIR, {create: true}));
  }

  // Frees the OPFS files that no stub names. The list of files comes first: a file made after it
  // is not looked at, and one in it has had its stub since before it was made (the app writes
  // the stub first), so a file being written is never freed.
  async function sweepOnce() {
    const folder = await filesFolder();
    const names = [];
    for await (const name of folder.keys()) names.push(name);
    const kept = keysUnder(DATA_DIR, new Set());
    let freed = 0;
    for (const name of names) {
      if (kept.has(name)) continue;
      try {
        await folder.removeEntry(name);
        freed += 1;
        const url = state.urls.get(name);
        if (url) URL.revokeObjectURL(url);
        state.urls.delete(name);
      } catch (error) {
        // open elsewhere (a write the app is aborting): the next sweep frees it
      }
    }
    if (freed) log('freed ' + freed + ' stored file' + (freed === 1 ? '' : 's') + ' no content names');
  }

  function sweepFiles() {
    if (!hasFiles()) return Promise.resolve();
    if (state.sweeping) {
      state.sweepAgain = true;
      return state.sweeping;
    }
    state.sweeping = sweepOnce().catch((error) => {
      logError('stored files not swept: ' + describe(error));
    }).then(() => {
      state.sweeping = null;
      if (state.sweepAgain) {
        state.sweepAgain = false;
        return sweepFiles();
      }
    });
    return state.sweeping;
  }

  async function storedFileUrl(path) {
    const key = stubKey(path);
    if (!key) return null;
    if (state.urls.has(key)) return state.urls.get(key);
    try {
      const file = await (await (await filesFolder()).getFileHandle(key)).getFile();
      const url = URL.createObjectURL(file);
      state.urls.set(key, url);
      return url;
    } catch (error) {
      logError('no stored bytes for ' + path + ': ' + describe(error));
      return null;
    }
  }

  // vr360-web.js makes window.vr360Web; storedFileUrl joins it whichever script runs first.
  function joinPageGlue() {
    window.vr360Web = Object.assign(window.vr360Web || {}, {storedFileUrl});
  }
  joinPageGlue();
  window.addEventListener('DOMContentLoaded', joinPageGlue);

  window.vr360Storage = {
    DATA_DIR,
    start,
    persist,
    isReady: () => state.ready,
    isSyncing: () => state.syncing,
    attachFiles,
    sweepFiles,
    storedFileUrl,
    isSweeping: () => state.sweeping !== null,
  };
})();
