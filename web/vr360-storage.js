// vr360-storage.js: where the browser build keeps its data directory, loaded by the page before
// the app (vr360.js):
//   - the data directory (DATA_DIR, given to the app as --data-dir) is emscripten's IDBFS: its
//     files live in the page's memory and are copied to the origin's IndexedDB by a sync. start()
//     mounts it and fills it from IndexedDB before the app's main runs (a run dependency);
//   - persist(what) is the app's Storage().Persist: it starts a sync; one asked for while another
//     runs follows it, and a failed one is logged with `what` (the files in memory stay, the next
//     persist tries again). A sync is one IndexedDB transaction, so after a reload the directory
//     is as one sync or the one before it left it, never a mix.
// Threads: the page's main thread only.
'use strict';

(function () {
  const DATA_DIR = '/data';
  const state = {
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
      if (state.waiting.length) persist(state.waiting.splice(0).join(', '));
    });
  }

  // Mounts the data directory and fills it before main (the caller is a preRun of the page).
  function start() {
    FS.mkdirTree(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    addRunDependency('vr360-storage');
    state.syncing = true;
    sync(true, 'start', (error) => {
      state.syncing = false;
      if (error) logError('the stored data directory cannot be read, it starts empty: ' + describe(error));
      removeRunDependency('vr360-storage');
      if (state.waiting.length) persist(state.waiting.splice(0).join(', '));
    });
    // Kept unless the user clears it, where the browser grants that (it may ask or decline).
    if (navigator.storage && navigator.storage.persist) {
      navigator.storage.persist().then((granted) => {
        if (!granted) log('the browser may clear the stored contents when it runs short of space');
      }, () => {});
    }
  }

  window.vr360Storage = {
    DATA_DIR,
    start,
    persist,
    isSyncing: () => state.syncing,
  };
})();
