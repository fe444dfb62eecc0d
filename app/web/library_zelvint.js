// The game's calls into the page (linked into zelvint.js with --js-library). Module.zelvintPage is
// the page's own object (page.js).
mergeInto(LibraryManager.library, {
  // Every durable write of the game (the record's atomic save, the preference store's commit)
  // ends with fsync. On the page that is where the data folder has to reach IndexedDB: the page
  // carries it there after the frame, and a save counts only once that has succeeded.
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (Module.zelvintPage) Module.zelvintPage.written(stream.path || '');
    return 0;
  },
  __syscall_fdatasync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (Module.zelvintPage) Module.zelvintPage.written(stream.path || '');
    return 0;
  },
  // SDL's browser audio calls these from its own script: they are linked only when named.
  zelvint_page_after_frame__deps: ['$autoResumeAudioContext', '$dynCall'],
  zelvint_page_after_frame: function(openDialogs) {
    if (Module.zelvintPage) Module.zelvintPage.afterFrame(openDialogs);
  },
  zelvint_page_publish: function(report, exitCode) {
    if (Module.zelvintPage) Module.zelvintPage.finished(UTF8ToString(report), exitCode);
  },
  zelvint_page_open: function(url) {
    return Module.zelvintPage && Module.zelvintPage.open(UTF8ToString(url)) ? 1 : 0;
  },
  zelvint_page_share: function(message, url, image, imageBytes, imageName) {
    var picture = imageBytes > 0 ? HEAPU8.slice(image, image + imageBytes) : null;
    return Module.zelvintPage &&
        Module.zelvintPage.share(UTF8ToString(message), UTF8ToString(url), picture, UTF8ToString(imageName)) ? 1 : 0;
  },
  zelvint_page_notify: function(title, text) {
    return Module.zelvintPage && Module.zelvintPage.notify(UTF8ToString(title), UTF8ToString(text)) ? 1 : 0;
  },
});
