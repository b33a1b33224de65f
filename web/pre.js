// Runs inside tidewick.js before the game starts, compiled with it (so the closure compiler sees
// the file system's names where it renames them). The game's files live in the desktop's user
// data folder under emscripten's home; that folder is kept in IndexedDB and read back before the
// game starts.
var tidewickDataFolder = '/home/web_user/.local/share';
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdirTree(tidewickDataFolder);
  FS.mount(IDBFS, {}, tidewickDataFolder);
  addRunDependency('saved-progress');
  FS.syncfs(true, function (error) {
    if (error) err('saved progress could not be read: ' + error);
    removeRunDependency('saved-progress');
  });
});
// The game stores after every write; this catches whatever a tab being closed or hidden has not.
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden' && runtimeInitialized) FS.syncfs(false, function () {});
});
