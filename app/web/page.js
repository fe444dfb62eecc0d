// The page around the game: checks what the browser has, downloads the game with a bar of the
// bytes received, keeps the data folder in IndexedDB, gives one tab the game, turns the browser's
// back gesture into the back key, and offers the run's report to the page's script
// (window.zelvint) so tests drive and read the real game.
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const dataDir = '/data';

  // The page's few words, in the language the game will use (?lang=, else the browser's).
  const words = {
    en: {
      noWasm: 'This browser cannot run Zelvint: it has no WebAssembly. Please open the page in a current browser.',
      noStorage: 'This browser keeps no storage for this page: you can play, but your progress will not be kept.',
      otherTab: 'Zelvint is already open in another tab. Play on there, or close it and reload this page.',
      failed: 'Zelvint could not start: ',
      loading: 'Loading',
      ended: 'Zelvint has closed. Reload the page to play again.',
    },
    ja: {
      noWasm: 'このブラウザはWebAssemblyに対応していないため、Zelvintを遊べません。最新のブラウザで開いてください。',
      noStorage: 'このブラウザではデータを保存できません。遊ぶことはできますが、進行状況は保存されません。',
      otherTab: 'Zelvintは別のタブで開かれています。そちらで遊ぶか、閉じてからこのページを再読み込みしてください。',
      failed: 'Zelvintを起動できませんでした: ',
      loading: '読み込み中',
      ended: 'Zelvintを終了しました。もう一度遊ぶにはページを再読み込みしてください。',
    },
    'zh-CN': {
      noWasm: '此浏览器不支持 WebAssembly，无法运行 Zelvint。请使用最新的浏览器打开。',
      noStorage: '此浏览器无法为本页保存数据：可以游玩，但进度不会被保存。',
      otherTab: 'Zelvint 已在另一个标签页中打开。请在那里继续，或关闭它后重新加载本页。',
      failed: 'Zelvint 无法启动：',
      loading: '加载中',
      ended: 'Zelvint 已关闭。重新加载本页即可再玩。',
    },
    'zh-TW': {
      noWasm: '此瀏覽器不支援 WebAssembly，無法執行 Zelvint。請使用最新的瀏覽器開啟。',
      noStorage: '此瀏覽器無法為本頁儲存資料：可以遊玩，但進度不會被保存。',
      otherTab: 'Zelvint 已在另一個分頁中開啟。請在那裡繼續，或關閉它後重新載入本頁。',
      failed: 'Zelvint 無法啟動：',
      loading: '載入中',
      ended: 'Zelvint 已關閉。重新載入本頁即可再玩。',
    },
  };
  function pageLanguage() {
    const asked = query.get('lang') || navigator.language || 'en';
    if (words[asked]) return asked;
    if (/^zh-(TW|HK|MO|Hant)/i.test(asked)) return 'zh-TW';
    if (/^zh/i.test(asked)) return 'zh-CN';
    if (/^ja/i.test(asked)) return 'ja';
    return 'en';
  }
  const lang = pageLanguage();
  const say = words[lang];
  document.documentElement.lang = lang;

  // What the page's script (and the tests) can read.
  const state = {
    phase: 'starting',   // starting, loading, running, ended, refused, failed
    storage: 'pending',  // indexeddb, memory (refused), pending
    synced: 0,           // syncs into IndexedDB that succeeded
    syncFailures: 0,
    exitCode: null,
    finalReport: null,
    renderer: '',
    bytesReceived: 0,
    bytesTotal: 0,
    firstFrameMs: null,
    dialogs: 0,          // open dialogs (each has a history entry)
    frameMs: [],         // main-thread time of the last frames, while measuring
  };
  window.zelvint = {
    state,
    report() {
      if (state.finalReport !== null) return JSON.parse(state.finalReport);
      if (!window.Module || !Module.calledRun) return null;
      return JSON.parse(Module.ccall('zelvint_report', 'string', [], []));
    },
    // Resolves once every save so far has reached IndexedDB (or failed).
    whenSynced() { return syncQueue.idle(); },
    measureFrames(on) { measuring = !!on; state.frameMs = []; },
  };

  function show(id, text) {
    const el = document.getElementById(id);
    el.textContent = text;
    el.hidden = false;
  }
  function stop(phase, text) {
    state.phase = phase;
    document.getElementById('loading').hidden = true;
    show('message', text);
  }

  // ---- What the browser must have ---------------------------------------------------------------

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    stop('failed', say.noWasm);
    return;
  }

  // IndexedDB may be missing or refused (some private modes): the game then plays from memory.
  function probeStorage() {
    return new Promise((resolve) => {
      let request;
      try {
        if (!window.indexedDB) return resolve('no IndexedDB');
        request = indexedDB.open('zelvint-probe', 1);
      } catch (e) {
        return resolve(String(e && e.message || e));
      }
      request.onerror = () => resolve(String(request.error && request.error.message || 'refused'));
      request.onblocked = () => resolve('blocked');
      request.onsuccess = () => {
        request.result.close();
        resolve('');
      };
    });
  }

  // One tab plays: the data folder has one writer. The lock is held for the page's life.
  function takeTheTab() {
    if (!navigator.locks || !navigator.locks.request) {
      console.info('zelvint: this browser has no Web Locks; a second tab could not be told apart');
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      navigator.locks.request('zelvint-game', { ifAvailable: true }, (lock) => {
        resolve(!!lock);
        if (!lock) return undefined;
        return new Promise(() => {});  // held until the tab closes
      }).catch(() => resolve(true));
    });
  }

  // ---- Saves into IndexedDB ---------------------------------------------------------------------

  // A durable write of the game (fsync) marks the data folder; after the frame it is carried into
  // IndexedDB in one transaction, so a reload, a closed tab or a killed browser keeps either the
  // state before the save or the one after it. A failed or refused sync is a failed save.
  const syncQueue = {
    dirty: false,
    running: false,
    waiters: [],
    mark() { if (state.storage === 'indexeddb') this.dirty = true; },
    run() {
      if (this.running || !this.dirty) return;
      this.dirty = false;
      this.running = true;
      let answered = false;
      // A sync that never answers is a failed save too, and does not stop the later ones.
      const watchdog = setTimeout(() => done(new Error('IndexedDB did not answer in 20 s')), 20000);
      const done = (err) => {
        if (answered) return;
        answered = true;
        clearTimeout(watchdog);
        this.running = false;
        if (err) {
          state.syncFailures++;
          const reason = String(err && (err.message || err.name || err.errno) || err);
          console.warn('zelvint: the progress did not reach IndexedDB: ' + reason);
          if (state.phase === 'running') Module.ccall('zelvint_storage_failed', null, ['string'], [reason]);
        } else {
          state.synced++;
        }
        if (this.dirty) this.run();
        else this.wake();
      };
      // IndexedDB may also refuse at once (a closed database, a quota): the same failed save.
      try {
        FS.syncfs(false, done);
      } catch (e) {
        done(e);
      }
    },
    wake() { const w = this.waiters; this.waiters = []; w.forEach((f) => f()); },
    idle() {
      if (!this.running && !this.dirty) return Promise.resolve();
      return new Promise((resolve) => this.waiters.push(resolve));
    },
  };

  // ---- The back gesture -------------------------------------------------------------------------

  // One history entry per open dialog: the browser's back closes the top dialog (as the back key),
  // and never leaves the page while a dialog is open.
  let entries = 0;
  let unwinding = 0;
  function pressBack() {
    for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, which: 27, bubbles: true }));
  }
  window.addEventListener('popstate', () => {
    if (unwinding > 0) { unwinding--; return; }
    if (entries > 0) { entries--; pressBack(); }
  });
  function followDialogs(open) {
    state.dialogs = open;
    while (entries < open) { history.pushState({ dialog: entries + 1 }, ''); entries++; }
    if (entries > open && unwinding === 0) {
      // Closed inside the game: its entries go, without pressing back again.
      unwinding = 1;
      history.go(open - entries);
      entries = open;
    }
  }

  // ---- Sound ------------------------------------------------------------------------------------

  // Browsers start sound only after a touch or a key; the game's audio device waits for it, and
  // rests while the tab is hidden.
  function audioContext() { return window.Module && Module.SDL2 && Module.SDL2.audioContext; }
  let touched = false;
  function resumeAudio() {
    touched = true;
    const ctx = audioContext();
    if (ctx && ctx.state === 'suspended' && !document.hidden) ctx.resume().catch(() => {});
  }
  for (const type of ['touchstart', 'touchend', 'mousedown', 'keydown'])
    window.addEventListener(type, resumeAudio, { capture: true, passive: true });
  document.addEventListener('visibilitychange', () => {
    const ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) ctx.suspend().catch(() => {});
    else if (touched) ctx.resume().catch(() => {});
  });
  // No page scroll or pinch-zoom from the canvas, even where touch-action is not honoured.
  for (const type of ['touchmove', 'gesturestart', 'dblclick'])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });

  // ---- The game's arguments ---------------------------------------------------------------------

  // The desktop's flags from the query string: ?autoplay=3&seed=7&ads=ready&lang=ja. Flags about
  // files of the desktop (data folder, report, screenshots, scripted input, recorded sound) have
  // no meaning here and are refused.
  const fileFlags = new Set(['data-dir', 'report', 'screenshot', 'input', 'audio-out', 'headless', 'size', 'help']);
  function gameArguments() {
    const args = ['--data-dir', dataDir];
    for (const [key, value] of query) {
      if (fileFlags.has(key)) throw new Error('--' + key + ' is not available on the page');
      if (key === 'autoplay') {
        args.push('--autoplay');
        if (value !== '') args.push('--stages', value);
        continue;
      }
      args.push('--' + key);
      if (value !== '') args.push(value);
    }
    const inset = safeAreaInsets();
    if (!query.has('safe-area') && inset.some((v) => v > 0)) args.push('--safe-area', inset.join(','));
    return args;
  }
  // env(safe-area-inset-*) in the canvas's pixels: top, bottom, left, right.
  function safeAreaInsets() {
    const s = getComputedStyle(document.getElementById('safe-area-probe'));
    const dpr = window.devicePixelRatio || 1;
    return ['paddingTop', 'paddingBottom', 'paddingLeft', 'paddingRight'].map((p) => Math.round((parseFloat(s[p]) || 0) * dpr));
  }

  // ---- Download with a bar ----------------------------------------------------------------------

  async function download(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    const total = Number(response.headers.get('Content-Length')) || 0;
    onBytes(0, total);
    if (!response.body || !response.body.getReader) {
      const buffer = await response.arrayBuffer();
      onBytes(buffer.byteLength, 0);
      return buffer;
    }
    const reader = response.body.getReader();
    const parts = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      received += value.length;
      onBytes(value.length, 0);
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const p of parts) { bytes.set(p, at); at += p.length; }
    return bytes.buffer;
  }
  function progress(delta, total) {
    state.bytesReceived += delta;
    state.bytesTotal += total;
    const fill = state.bytesTotal ? Math.min(1, state.bytesReceived / state.bytesTotal) : 0;
    document.getElementById('bar-fill').style.width = (fill * 100).toFixed(1) + '%';
    const mb = (n) => (n / 1048576).toFixed(1);
    document.getElementById('loading-text').textContent =
      say.loading + ' ' + mb(state.bytesReceived) + (state.bytesTotal ? ' / ' + mb(state.bytesTotal) : '') + ' MB';
  }

  // The GPU behind WebGL, for the figures (the page draws through WebGL when it is a real GPU).
  function webglRenderer(canvas) {
    try {
      const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
      if (!gl) return '';
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      return String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    } catch (e) {
      return '';
    }
  }

  // ---- Start ------------------------------------------------------------------------------------

  let measuring = false;

  async function start() {
    const [ours, storageProblem] = await Promise.all([takeTheTab(), probeStorage()]);
    if (!ours) {
      // Never starts the game: this tab writes nothing.
      stop('refused', say.otherTab);
      return;
    }
    state.storage = storageProblem ? 'memory' : 'indexeddb';
    if (storageProblem) {
      console.warn('zelvint: no storage for this page (' + storageProblem + '); progress will not be kept');
      show('notice', say.noStorage);
      setTimeout(() => { document.getElementById('notice').hidden = true; }, 12000);
    }
    const args = gameArguments();
    state.phase = 'loading';
    const [wasm, data] = await Promise.all([download('zelvint.wasm', progress), download('zelvint.data', progress)]);
    const canvas = document.getElementById('canvas');
    window.Module = {
      arguments: args,
      canvas,
      wasmBinary: wasm,
      getPreloadedPackage: (name) => (name.endsWith('zelvint.data') ? data : null),
      // The game's log: its errors are the console's errors, so a test sees them.
      print: (text) => console.log(text),
      printErr: (text) => (/^\[error\]/.test(text) ? console.error : /^\[info\]/.test(text) ? console.info : console.warn)(text),
      preRun: [() => {
        FS.mkdir(dataDir);
        if (state.storage !== 'indexeddb') return;
        // IndexedDB can refuse a write transaction at once (a quota, a connection the browser
        // closed); IDBFS would throw that from a callback and never answer. It answers here.
        const reconcile = IDBFS.reconcile;
        IDBFS.reconcile = function (src, dst, callback) {
          try {
            return reconcile.call(this, src, dst, callback);
          } catch (e) {
            return callback(e);
          }
        };
        FS.mount(IDBFS, {}, dataDir);
        Module.addRunDependency('zelvint-idbfs');
        FS.syncfs(true, (err) => {
          if (err) {
            // Read refused after the probe passed: play from memory, and say so.
            state.storage = 'memory';
            console.warn('zelvint: IndexedDB could not be read (' + err + '); progress will not be kept');
            show('notice', say.noStorage);
          }
          Module.removeRunDependency('zelvint-idbfs');
        });
      }],
      onRuntimeInitialized: () => { state.phase = 'running'; },
      onAbort: (what) => stop('failed', say.failed + what),
      zelvintPage: {
        written(path) { if (path === dataDir || path.startsWith(dataDir + '/')) syncQueue.mark(); },
        afterFrame(openDialogs) {
          if (state.firstFrameMs === null) {
            state.firstFrameMs = performance.now();
            state.renderer = webglRenderer(canvas);
            document.getElementById('loading').hidden = true;
          }
          followDialogs(openDialogs);
          syncQueue.run();
        },
        finished(report, code) {
          state.finalReport = report;
          state.exitCode = code;
          state.phase = 'ended';
          syncQueue.run();
          show('message', say.ended);
        },
        open(url) {
          try { window.open(url, '_blank', 'noopener'); return true; } catch (e) { return false; }
        },
        share(message, url, picture, name) { return share(message, url, picture, name); },
        notify(title, text) {
          if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return false;
          try { new Notification(title, { body: text }); return true; } catch (e) { return false; }
        },
      },
    };
    // A frame's main-thread time while measuring: the whole frame callback, the game's frame and
    // the drawing calls it hands to WebGL.
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => raf((t) => {
      const start = performance.now();
      cb(t);
      if (measuring) state.frameMs.push(performance.now() - start);
    });
    const script = document.createElement('script');
    script.src = 'zelvint.js';
    script.onerror = () => stop('failed', say.failed + 'zelvint.js');
    document.body.appendChild(script);
  }
  // Sharing: the browser's share sheet with the picture where it has one, else the picture is
  // downloaded (and the message copied where the browser allows).
  function share(message, url, picture, name) {
    const text = message + (url ? ' ' + url : '');
    const file = picture ? new File([picture], name, { type: 'image/png' }) : null;
    if (navigator.share) {
      const payload = { text };
      if (file && navigator.canShare && navigator.canShare({ files: [file] })) payload.files = [file];
      navigator.share(payload).catch((e) => console.info('zelvint: share not completed (' + e.name + ')'));
      return true;
    }
    if (!file) return false;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
    return true;
  }

  window.addEventListener('error', (e) => {
    if (state.phase === 'loading' || state.phase === 'starting') stop('failed', say.failed + e.message);
  });
  start().catch((e) => {
    console.error('zelvint: ' + (e && e.message || e));
    stop('failed', say.failed + (e && e.message || e));
  });
})();
