// The page's storage glue, run inside the game's script (--pre-js): where
// the save directory lives, and copying it to IndexedDB.
//
// IndexedDB may be missing (some web views), refused (site data blocked) or
// full. The game starts all the same, with its save in memory; the reason is
// kept in Module.saveProblem, logged, and shown in the game as a notice.

// How long opening IndexedDB may take before the game starts without it, ms.
var TG_STORAGE_WAIT_MS = 4000;

function tgStorageProblem(why) {
  Module.saveProblem = why;
  console.warn('tillgrove: progress cannot be kept: ' + why);
}

// One tab at a time keeps the save: each tab holds the record in memory,
// and two saving in turn would write back each other's old balance. The tab
// holding the Web Lock saves; another tab says so and offers to take over.
// The tab that loses the lock copies what it has to IndexedDB, stops saving,
// and only then lets go, so the new tab reads its latest progress.
var TG_SAVE_LOCK = 'tillgrove-save';
// How long a new tab waits for a tab that is just going (a reload) before
// it says another tab has the game, and how long a take-over waits for the
// other tab to let go before taking the lock from it (a frozen background
// tab never answers), ms.
var TG_LOCK_ASK_MS = 1000;
var TG_LOCK_STEAL_MS = 3000;
var TG_TAKE_OVER_KEY = 'tillgrove-take-over';

function tgSaveChannel() {
  if (Module.saveChannel === undefined)
    Module.saveChannel = typeof BroadcastChannel == 'function' ? new BroadcastChannel(TG_SAVE_LOCK) : null;
  return Module.saveChannel;
}

// Saves what this tab holds (when it still has the lock), waits for the
// copy to IndexedDB, stops every later save, then calls done().
function tgStopSaving(done, saveFirst) {
  if (Module.saveStopped) {
    if (done) done();
    return;
  }
  if (saveFirst && Module.tgHost && !Module.saveInMemory) Module._tgWebSaveNow(Module.tgHost);
  tgWhenCopied(function () {
    Module.saveStopped = true;
    console.warn('tillgrove: another tab took the game over; this one no longer saves');
    if (Module.tgHost) Module._tgWebSavingStopped(Module.tgHost);
    if (done) done();
    tgShowOtherTab(function () {
      try { sessionStorage.setItem(TG_TAKE_OVER_KEY, '1'); } catch (e) {}
      location.reload();
    });
  });
}

function tgShowOtherTab(takeOver) {
  Module.otherTab = true;
  if (typeof Module.onOtherTab == 'function') Module.onOtherTab(takeOver);
}

// Calls granted() once this tab holds the save's lock.
function tgClaimSave(granted) {
  var locks = null;
  try {
    locks = navigator.locks || null;
  } catch (e) {
    // Reading the property may throw where storage is denied.
  }
  if (!locks || typeof locks.request != 'function') {
    // No way to tell other tabs apart (an old browser or web view): as before.
    granted();
    return;
  }
  var held = false, waiting = null;
  var hold = function () {
    held = true;
    Module.otherTab = false;
    var channel = tgSaveChannel();
    return new Promise(function (release) {
      if (channel) channel.onmessage = function (e) {
        if (e.data === 'take-over') tgStopSaving(release, true);
      };
      granted();
    });
  };
  // Taken from this tab without a word (it did not answer in time): the
  // other tab may have read the save already, so nothing more is written.
  var lost = function (e) {
    if (held && e && e.name === 'AbortError') tgStopSaving(null, false);
  };
  var ask = function (options) {
    locks.request(TG_SAVE_LOCK, options, function (lock) {
      return lock ? hold() : undefined;
    }).catch(function (e) {
      if (held) return lost(e);
      if (e && e.name === 'AbortError') return;  // the wait given up for a take-over
      // Locks refused (site data blocked): nothing to coordinate with; as before.
      console.warn('tillgrove: tabs cannot be told apart: ' + tgErrorText(e));
      if (!held) {
        held = true;
        granted();
      }
    });
  };
  var takeOver = function () {
    if (held) return;
    var channel = tgSaveChannel();
    if (channel) channel.postMessage('take-over');
    setTimeout(function () {
      if (held) return;
      if (waiting) waiting.abort();
      ask({steal: true});
    }, TG_LOCK_STEAL_MS);
  };
  // Queued: granted as soon as the tab that has it lets go or closes.
  waiting = typeof AbortController == 'function' ? new AbortController() : null;
  ask(waiting ? {signal: waiting.signal} : {});
  var asked = false;
  try {
    asked = sessionStorage.getItem(TG_TAKE_OVER_KEY) === '1';
    sessionStorage.removeItem(TG_TAKE_OVER_KEY);
  } catch (e) {}
  if (asked) {
    takeOver();
    return;
  }
  setTimeout(function () {
    if (!held) tgShowOtherTab(takeOver);
  }, TG_LOCK_ASK_MS);
}

// Mounts the save directory at `mount` once this tab may keep the save,
// reads it back, then calls start() exactly once.
function tgOpenSave(mount, start) {
  tgClaimSave(function () {
    if (typeof Module.onSaveClaimed == 'function') Module.onSaveClaimed();
    tgOpenSaveNow(mount, start);
  });
}

function tgOpenSaveNow(mount, start) {
  var started = false;
  var go = function () {
    if (started) return;
    started = true;
    start();
  };
  var inMemory = function (why) {
    if (started) return;
    tgStorageProblem(why);
    try { FS.unmount(mount); } catch (e) {}
    FS.mount(MEMFS, {}, mount);
    Module.saveInMemory = true;
    go();
  };
  FS.mkdir(mount);
  Module.saveMount = mount;
  var idb = null;
  try {
    idb = window.indexedDB || null;
  } catch (e) {
    // Reading the property itself throws where storage is denied.
  }
  if (!idb) return inMemory('this browser has no IndexedDB');
  var timer = setTimeout(function () { inMemory('IndexedDB did not answer'); }, TG_STORAGE_WAIT_MS);
  try {
    FS.mount(IDBFS, {}, mount);
    FS.syncfs(true, function (err) {
      clearTimeout(timer);
      if (err) return inMemory('IndexedDB refused: ' + tgErrorText(err));
      go();
    });
  } catch (e) {
    clearTimeout(timer);
    inMemory('IndexedDB refused: ' + tgErrorText(e));
  }
}

function tgErrorText(err) {
  if (!err) return 'unknown error';
  if (err.message) return err.message;
  if (err.target && err.target.error) return String(err.target.error.message || err.target.error);
  return String(err);
}

// How long one copy to IndexedDB may take before it counts as failed, ms.
// A copy always ends: it lands, fails with its reason, or runs out of time.
var TG_COPY_WAIT_MS = 10000;
// IndexedDB as the save directory's file system keeps it (IDBFS): the same
// database, store and entries, so a save copied here reads back at start.
var TG_IDB_VERSION = 21;
var TG_IDB_STORE = 'FILE_DATA';

function tgOpenDatabase(name, done) {
  if (Module.saveDatabase) return done(null, Module.saveDatabase);
  var req;
  try {
    req = indexedDB.open(name, TG_IDB_VERSION);
  } catch (e) {
    return done(e);
  }
  req.onupgradeneeded = function () {
    var db = req.result;
    var store = db.objectStoreNames.contains(TG_IDB_STORE)
        ? req.transaction.objectStore(TG_IDB_STORE) : db.createObjectStore(TG_IDB_STORE);
    if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
  };
  req.onsuccess = function () {
    var db = req.result;
    // Another tab upgrading, or the browser clearing site data: open afresh next time.
    db.onversionchange = db.onclose = function () {
      if (Module.saveDatabase === db) Module.saveDatabase = null;
      try { db.close(); } catch (e) {}
    };
    Module.saveDatabase = db;
    done(null, db);
  };
  req.onerror = function (e) {
    e.preventDefault();
    done(req.error || new Error('IndexedDB did not open'));
  };
  req.onblocked = function () {};  // the time-out answers for it
}

// The save directory as it stands in memory: path -> entry.
function tgLocalEntries(mount) {
  var entries = {};
  var check = [mount];
  while (check.length) {
    var dir = check.pop();
    FS.readdir(dir).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var path = dir + "/" + name;
      var stat = FS.stat(path);
      if (FS.isDir(stat.mode)) {
        check.push(path);
        entries[path] = {timestamp: stat.mtime, mode: stat.mode};
      } else if (FS.isFile(stat.mode)) {
        entries[path] = {timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path)};
      }
    });
  }
  return entries;
}

// One copy of what changed under `mount` to IndexedDB, as one transaction:
// done(null) once it has landed, done(error) when it failed or took too long.
// A full disk shows as the transaction's abort (QuotaExceededError) while
// every request in it succeeded, so the abort is what answers.
function tgCopySave(mount, done) {
  var answered = false, transaction = null;
  var answer = function (err) {
    if (answered) return;
    answered = true;
    clearTimeout(timer);
    done(err);
  };
  var timer = setTimeout(function () {
    if (transaction) try { transaction.abort(); } catch (e) {}
    answer(new Error('IndexedDB did not answer within ' + TG_COPY_WAIT_MS / 1000 + ' s'));
  }, TG_COPY_WAIT_MS);
  var local;
  try {
    local = tgLocalEntries(mount);
  } catch (e) {
    return answer(e);
  }
  tgOpenDatabase(mount, function (err, db) {
    if (err) return answer(err);
    if (answered) return;
    try {
      // What IndexedDB holds: one read, then one write of the difference.
      var remote = {};
      var read = db.transaction([TG_IDB_STORE], 'readonly');
      read.onabort = function () { answer(read.error || new Error('reading IndexedDB was aborted')); };
      read.objectStore(TG_IDB_STORE).index('timestamp').openKeyCursor().onsuccess = function (e) {
        var cursor = e.target.result;
        if (cursor) {
          remote[cursor.primaryKey] = cursor.key;
          return cursor.continue();
        }
        if (!answered) write(db, remote);
      };
    } catch (e) {
      Module.saveDatabase = null;
      answer(e);
    }
  });
  var write = function (db, remote) {
    try {
      var puts = Object.keys(local).filter(function (path) {
        return !remote[path] || remote[path].getTime() !== local[path].timestamp.getTime();
      }).sort();
      var deletes = Object.keys(remote).filter(function (path) { return !local[path]; }).sort().reverse();
      if (!puts.length && !deletes.length) return answer(null);
      transaction = db.transaction([TG_IDB_STORE], 'readwrite');
      var store = transaction.objectStore(TG_IDB_STORE);
      transaction.oncomplete = function () { answer(null); };
      transaction.onabort = function () {
        answer(transaction.error || new Error('the copy to IndexedDB was aborted'));
      };
      puts.forEach(function (path) { store.put(local[path], path); });
      deletes.forEach(function (path) { store.delete(path); });
    } catch (e) {
      if (transaction) try { transaction.abort(); } catch (e2) {}
      answer(e);
    }
  };
}

function tgCopyFailure(err) {
  var name = err && (err.name || (err.target && err.target.error && err.target.error.name));
  if (name === 'QuotaExceededError') return "the phone's storage is full";
  return 'a copy to IndexedDB failed: ' + tgErrorText(err);
}

// The first save asks the browser to keep the site's storage when space runs
// low; the answer is only logged, the game saves either way.
function tgAskPersistence() {
  if (Module.persistenceAsked) return;
  Module.persistenceAsked = true;
  if (!navigator.storage || typeof navigator.storage.persist != 'function') {
    console.log('tillgrove: persistent storage: this browser cannot be asked');
    return;
  }
  navigator.storage.persist().then(function (granted) {
    console.log('tillgrove: persistent storage: ' + (granted ? 'granted' : 'not granted') + ' by the browser');
  }, function (e) {
    console.log('tillgrove: persistent storage: the browser did not answer (' + tgErrorText(e) + ')');
  });
}

// Copies what changed under the save mount to IndexedDB. One copy runs at a
// time; a request during one runs again after it, so the last write lands.
// While copies fail the whole record stays in memory; every later save and
// the page's return to view try again, and the first copy that lands says
// progress is kept again.
function tgPersistSave() {
  if (Module.saveInMemory || Module.saveStopped) return;
  tgAskPersistence();
  if (Module.syncing) {
    Module.syncAgain = true;
    return;
  }
  Module.syncing = true;
  var run = function () {
    Module.syncAgain = false;
    tgCopySave(Module.saveMount, done);
  };
  var done = function (err) {
    if (err) {
      var why = tgCopyFailure(err);
      Module.copyFailing = true;
      Module.saveProblem = why;
      console.warn('tillgrove: progress is not being kept: ' + why + ' (' + tgErrorText(err) + ')');
      if (Module.tgHost) Module._tgWebStorageFailed(Module.tgHost);
      Module.copiesFailed = (Module.copiesFailed || 0) + 1;
    } else {
      Module.syncsDone = (Module.syncsDone || 0) + 1;
      if (Module.copyFailing) {
        Module.copyFailing = false;
        Module.saveProblem = null;
        console.log('tillgrove: progress is kept again: the save reached IndexedDB');
        if (Module.tgHost) Module._tgWebStorageKept(Module.tgHost);
      }
    }
    // A save asked for while this copy ran is copied now; after a failure
    // the next save or the page's return tries again.
    if (Module.syncAgain) run();
    else Module.syncing = false;
    if (!Module.syncing && Module.copyWaiters) {
      var waiters = Module.copyWaiters;
      Module.copyWaiters = null;
      waiters.forEach(function (w) { w(!Module.copyFailing); });
    }
  };
  run();
}

// Calls done(landed) once no copy is running: at once when none is.
function tgWhenCopied(done) {
  if (!Module.syncing) return done(!Module.copyFailing);
  (Module.copyWaiters = Module.copyWaiters || []).push(done);
}

document.addEventListener('visibilitychange', function () {
  if (document.visibilityState == 'visible' && Module.copyFailing) tgPersistSave();
});
