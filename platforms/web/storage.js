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
  (function whenCopied() {
    if (Module.syncing) return setTimeout(whenCopied, 20);
    Module.saveStopped = true;
    console.warn('tillgrove: another tab took the game over; this one no longer saves');
    if (Module.tgHost) Module._tgWebSavingStopped(Module.tgHost);
    if (done) done();
    tgShowOtherTab(function () {
      try { sessionStorage.setItem(TG_TAKE_OVER_KEY, '1'); } catch (e) {}
      location.reload();
    });
  })();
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

// Copies what changed under the save mount to IndexedDB. One copy runs at a
// time; a request during one runs again after it, so the last write lands.
function tgPersistSave() {
  if (Module.saveInMemory || Module.saveStopped) return;
  if (Module.syncing) {
    Module.syncAgain = true;
    return;
  }
  Module.syncing = true;
  var run = function () {
    Module.syncAgain = false;
    try {
      FS.syncfs(false, done);
    } catch (e) {
      done(e);
    }
  };
  var done = function (err) {
    if (err) {
      tgStorageProblem('a copy to IndexedDB failed: ' + tgErrorText(err));
      if (Module.tgHost) Module._tgWebStorageFailed(Module.tgHost);
    } else {
      Module.syncsDone = (Module.syncsDone || 0) + 1;
    }
    if (Module.syncAgain) run();
    else Module.syncing = false;
  };
  run();
}
