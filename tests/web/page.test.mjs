// The game as a page, in Debian's Chromium as a phone: it draws, takes touches, keeps progress in
// IndexedDB across reloads and a killed browser, gives the game to one tab, and plays on (saying
// so) where storage is refused. Run by `make web-test` (node --test) against build/web.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { browserPids, line, openGame, openPhone, pngColours, report, touch, waitForReport } from './phone.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = process.env.ZELVINT_WEB_DIR || path.join(here, '..', '..', 'build', 'web');
const shots = process.env.ZELVINT_WEB_SHOTS || path.join(root, '..', 'web-looks');
let server, url;

before(async () => {
  assert.ok(fs.existsSync(path.join(root, 'zelvint.wasm')), `no page in ${root}: run make web`);
  fs.mkdirSync(shots, { recursive: true });
  ({ server, url } = await serve(root));
});
after(() => server && server.close());

// Console errors of the page, less the ones a closed network causes in any page.
function errors(messages) {
  return messages.filter((m) => m.type === 'error').map((m) => m.text);
}

async function shot(page, name) {
  const png = await page.screenshot({ path: path.join(shots, name) });
  return pngColours(png);
}

// The play area's middle, where a tap leaves the title (CSS pixels of the 390 × 844 phone).
const tapPoint = [195, 569];

for (const lang of ['ja', 'en']) {
  test(`the title is drawn in ${lang} with no console error`, async () => {
    const { context } = await openPhone();
    try {
      const { page, messages } = await openGame(context, `${url}?lang=${lang}`);
      await waitForReport(page, (r) => r.frames >= 60 && r.gameState === 'Waiting', { what: 'the title' });
      const look = await shot(page, `title-${lang}.png`);
      assert.equal(look.width, 1170);
      assert.equal(look.height, 2532);
      assert.ok(look.colours > 50, `the title is ${look.colours} colours`);
      assert.deepEqual(errors(messages), []);
      const state = await page.evaluate(() => window.zelvint.state);
      assert.equal(state.storage, 'indexeddb');
      console.log(`# ${lang}: first frame ${state.firstFrameMs.toFixed(0)} ms, renderer ${state.renderer}`);
    } finally {
      await context.close();
    }
  });
}

test('a tap leaves the title, and a drag and release throws', async () => {
  const { context } = await openPhone();
  try {
    const { page, messages } = await openGame(context, `${url}?lang=en`);
    await waitForReport(page, (r) => r.frames >= 60 && r.gameState === 'Waiting', { what: 'the title' });
    await touch(page, [tapPoint]);
    const playing = await waitForReport(page, (r) => r.gameState === 'Jumping' && r.mushroomState === 'Connecting',
      { what: 'the stage after the tap' });
    await page.waitForTimeout(500);
    // A second finger on the screen while the first drags is ignored, as on the phone.
    const cdp = await context.newCDPSession(page);
    const finger = (id, x, y) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [finger(1, 195, 450)] });
    for (const [x, y] of line([195, 450], [195, 560], 8)) {
      await page.waitForTimeout(16);
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [finger(1, x, y), finger(2, 60, 120)] });
    }
    await page.waitForTimeout(150);
    const look = await shot(page, 'drag.png');
    assert.ok(look.colours > 50);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
    const thrown = await waitForReport(page, (r) => r.mushroomState !== 'Connecting', { what: 'the throw' });
    assert.notDeepEqual(thrown.centerJoint, playing.centerJoint);
    assert.deepEqual(errors(messages), []);
  } finally {
    await context.close();
  }
});

test('the canvas follows the viewport when the phone turns', async () => {
  const { context } = await openPhone();
  try {
    const { page, messages } = await openGame(context, `${url}?lang=en`);
    await waitForReport(page, (r) => r.frames >= 30, { what: 'the title' });
    const canvas = () => page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    assert.deepEqual(await canvas(), [1170, 2532]);
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForFunction(() => document.getElementById('canvas').width === 2532, null, { timeout: 10000 });
    assert.deepEqual(await canvas(), [2532, 1170]);
    const turned = (await report(page)).frames;
    await waitForReport(page, (r) => r.frames > turned + 10, { what: 'frames after the turn' });
    const look = await shot(page, 'landscape.png');
    assert.equal(look.width, 2532);
    assert.ok(look.colours > 50);
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForFunction(() => document.getElementById('canvas').width === 1170, null, { timeout: 10000 });
    assert.deepEqual(errors(messages), []);
  } finally {
    await context.close();
  }
});

// The title's settings button (top right) and the collection button (bottom left), CSS pixels.
const settingsButton = [349, 41];

test('the back gesture and Escape close the top dialog and never leave the page', async () => {
  const { context } = await openPhone();
  try {
    const { page, messages } = await openGame(context, `${url}?lang=en`);
    await waitForReport(page, (r) => r.frames >= 60 && r.gameState === 'Waiting', { what: 'the title' });
    const dialogs = () => page.evaluate(() => window.zelvint.state.dialogs);
    const waitDialogs = (n) => page.waitForFunction((k) => window.zelvint.state.dialogs === k, n, { timeout: 10000 });
    // A dialog takes its taps (and the back key) once its opening or closing animation is over.
    const openSettings = async () => {
      for (let i = 0; i < 8; i++) {
        await touch(page, [settingsButton]);
        try {
          await page.waitForFunction(() => window.zelvint.state.dialogs === 1, null, { timeout: 1500 });
          await page.waitForTimeout(800);
          return;
        } catch {}
      }
      assert.fail('the settings dialog did not open');
    };
    const start = page.url();
    await openSettings();
    await page.goBack();
    await waitDialogs(0);
    assert.equal(page.url(), start);
    await openSettings();
    await page.keyboard.press('Escape');
    await waitDialogs(0);
    assert.equal(await dialogs(), 0);
    assert.equal(page.url(), start);
    assert.deepEqual(errors(messages), []);
  } finally {
    await context.close();
  }
});

test('?autoplay=3&seed=7 clears three stages, and a reload keeps the stage', async () => {
  const { context } = await openPhone();
  try {
    const { page, messages } = await openGame(context, `${url}?autoplay=3&seed=7&lang=en`);
    await page.waitForFunction(() => window.zelvint.state.exitCode !== null, null, { timeout: 240000 });
    const state = await page.evaluate(() => window.zelvint.state);
    const done = JSON.parse(state.finalReport);
    assert.equal(state.exitCode, 0, `the run ended with ${state.exitCode}: ${state.finalReport}`);
    assert.equal(done.autoplay.stages.length, 3);
    await page.evaluate(() => window.zelvint.whenSynced());
    assert.ok((await page.evaluate(() => window.zelvint.state.synced)) >= 1);
    await page.goto(`${url}?lang=en`);
    await page.waitForFunction(() => window.zelvint && window.zelvint.state.firstFrameMs !== null, null, { timeout: 60000 });
    const again = await waitForReport(page, (r) => r.frames >= 30, { what: 'the reloaded game' });
    assert.equal(again.stage, done.stage, 'the record after the reload');
    assert.ok(again.stage >= 4, `stage ${again.stage} after three cleared`);
    assert.deepEqual(errors(messages), []);
  } finally {
    await context.close();
  }
});

test('a browser killed in the middle of a run loses no saved stage', async () => {
  const { context, profile } = await openPhone();
  let saved;
  try {
    const { page } = await openGame(context, `${url}?autoplay=30&seed=7&lang=en`);
    // Once a cleared stage has reached IndexedDB, the browser dies mid-run.
    const end = Date.now() + 240000;
    for (;;) {
      saved = await page.evaluate(async () => {
        await window.zelvint.whenSynced();
        return window.zelvint.report().stage;
      });
      if (saved >= 3 || Date.now() > end) break;
      await page.waitForTimeout(200);
    }
    assert.ok(saved >= 3, `the bot reached stage ${saved}`);
  } finally {
    for (const pid of browserPids(profile)) {
      try { process.kill(pid, 'SIGKILL'); } catch {}
    }
    await context.close().catch(() => {});
  }
  const again = await openPhone(profile);
  try {
    const { page } = await openGame(again.context, `${url}?lang=en`);
    const r = await waitForReport(page, (x) => x.frames >= 30, { what: 'the game after the kill' });
    assert.ok(r.stage >= saved, `stage ${r.stage} after the kill, ${saved} was saved`);
  } finally {
    await again.context.close();
  }
});

test('a save IndexedDB refuses is a failed save, with the save-failed dialog and report', async () => {
  const { context } = await openPhone();
  try {
    // Once the game has loaded, every write transaction is refused, as a full quota does.
    await context.addInitScript(() => {
      const real = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (names, mode) {
        if (window.refuseWrites && mode === 'readwrite') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return real.apply(this, arguments);
      };
    });
    const { page, messages } = await openGame(context, `${url}?autoplay=3&seed=7&lang=en`);
    await page.evaluate(() => { window.refuseWrites = true; });
    await page.waitForFunction(() => window.zelvint.state.exitCode !== null, null, { timeout: 240000 });
    const state = await page.evaluate(() => window.zelvint.state);
    const done = JSON.parse(state.finalReport);
    // The bot stops at the save-failed dialog, as on the desktop when neither copy could be saved.
    assert.equal(state.exitCode, 3);
    assert.equal(done.autoplay.stopped, 'saveFailed');
    assert.ok(state.syncFailures >= 1);
    assert.ok(errors(messages).some((t) => /did not keep the saved progress: The quota has been exceeded/.test(t)));
    // The same report as the desktop's: an analytics event in the page's analytics.jsonl.
    const analytics = await page.evaluate(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }));
    assert.match(analytics, /"DataSaveWarning".*browser storage MainAndBackupFailed/);
  } finally {
    await context.close();
  }
});

test('a second tab refuses to play and writes nothing', async () => {
  const { context } = await openPhone();
  try {
    const first = await openGame(context, `${url}?lang=en`);
    await waitForReport(first.page, (r) => r.frames >= 30, { what: 'the first tab' });
    const second = await openGame(context, `${url}?lang=en`, { waitFrame: false });
    await second.page.waitForFunction(() => window.zelvint && window.zelvint.state.phase === 'refused', null, { timeout: 20000 });
    const text = await second.page.textContent('#message');
    assert.match(text, /another tab/);
    // The game never started there: no runtime, no file system, nothing to write with.
    assert.equal(await second.page.evaluate(() => typeof window.Module), 'undefined');
    await shot(second.page, 'second-tab.png');
    // The first tab plays on.
    const before = (await report(first.page)).frames;
    await first.page.bringToFront();
    await waitForReport(first.page, (r) => r.frames > before, { what: 'the first tab to play on' });
  } finally {
    await context.close();
  }
});

test('with storage refused the game plays and says progress will not be kept', async () => {
  const { context } = await openPhone();
  try {
    // As some private modes do: IndexedDB is there but refuses to open.
    await context.addInitScript(() => {
      const refuse = () => { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); };
      Object.defineProperty(window, 'indexedDB', { configurable: true, get: () => ({ open: refuse, deleteDatabase: refuse }) });
    });
    const { page, messages } = await openGame(context, `${url}?lang=en`);
    const state = await page.evaluate(() => window.zelvint.state);
    assert.equal(state.storage, 'memory');
    assert.match(await page.textContent('#notice'), /progress will not be kept/);
    await waitForReport(page, (r) => r.frames >= 60 && r.gameState === 'Waiting', { what: 'the title' });
    await shot(page, 'storage-refused.png');
    await touch(page, [tapPoint]);
    await waitForReport(page, (r) => r.gameState === 'Jumping', { what: 'the stage after the tap' });
    assert.deepEqual(errors(messages), []);
  } finally {
    await context.close();
  }
});
