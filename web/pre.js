// The page's side of the game (put before the compiled game's own code):
// the save folder kept in the browser's storage, the copies into it, and
// the page's life (hidden, closed, the first tap).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // /save lives in IndexedDB: read it back before the game opens its save.
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('fps-save');
  FS.syncfs(true, function (err) {
    if (err) console.error('preferences: the browser storage could not be read (' + err + '); starting fresh');
    removeRunDependency('fps-save');
  });
});

// Copies /save into the browser's storage. Asked after every save and at the
// end of a frame that wrote; while a copy runs, one more is queued, so the
// last write always gets its own copy. `fpsSyncs` counts finished copies.
Module.fpsSyncs = 0;
Module.fpsSyncStorage = (function () {
  var busy = false, again = false;
  function run() {
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.error('preferences: the browser storage could not be written (' + err + ')');
      else Module.fpsSyncs++;
      if (again) { again = false; run(); }
    });
  }
  return function () { if (busy) again = true; else run(); };
})();

Module.onRuntimeInitialized = function () {
  // A hidden page gets no animation frames: pause and write the save now.
  function hidden() { if (Module._fps_page_hidden) Module._fps_page_hidden(); }
  function shown() { if (Module._fps_page_shown) Module._fps_page_shown(); }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') hidden(); else shown();
  });
  // Closing the tab or leaving the page (a phone may never say "hidden" first).
  window.addEventListener('pagehide', hidden);
};
