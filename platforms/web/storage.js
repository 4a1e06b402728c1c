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

// Mounts the save directory at `mount`, reads it back, then calls start()
// exactly once.
function tgOpenSave(mount, start) {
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
  if (Module.saveInMemory) return;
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
