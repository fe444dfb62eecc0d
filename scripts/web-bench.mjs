// The browser page's figures, measured in Debian's Chromium headless as the tests' phone
// (390 × 844 CSS pixels, devicePixelRatio 3, touch), the page served on 127.0.0.1:
//   web.transfer_mb            every file the page loaded, gzipped as a server sends it (level 6)
//   web.first_title_ms         navigation to the end of the game's first frame, the title showing
//   web.floor_ms               the same for the floor page (SDL2 and SDL_ttf drawing one line)
//   web.first_title_over_floor the median of the rounds' ratios
//   web.play_frame_ms_p95      the main thread's time of a frame of play, after a tap on the title
//   web.play_over_native       that against web.native_play_frame_ms_p95 (bench_web_native_frame_bench)
// Each start is a fresh browser profile (nothing cached); rounds alternate which page goes first.
// Figures go to stdout and, as "FIGURE" lines, to $ZELVINT_BENCH_FIGURES (scripts/run-bench),
// where the native figure is read from when it is there.
//   node scripts/web-bench.mjs [BUILD_WEB_DIR]     (default build/web; ZELVINT_WEB_BENCH_ROUNDS, default 5)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../tests/web/serve.mjs';
import { openPhone, openGame, report, waitForReport, touch } from '../tests/web/phone.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || 'build/web');
const rounds = Number(process.env.ZELVINT_WEB_BENCH_ROUNDS || 5);
const figures = process.env.ZELVINT_BENCH_FIGURES;

for (const f of ['index.html', 'zelvint.wasm', 'zelvint.data', 'floor/index.html']) {
  if (!fs.existsSync(path.join(root, f))) {
    console.error(`web-bench: ${path.join(root, f)} is missing (make web builds the page and its floor)`);
    process.exit(1);
  }
}

function figure(name, value, target, unit, better = 'lower') {
  const line = `FIGURE ${name} ${Number(value.toPrecision(6))} ${target} ${unit} ${better}`;
  console.log(line);
  if (figures) fs.appendFileSync(figures, line + '\n');
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];
const percentile = (v, q) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) * q)];

// A profile folder of its own for each start, removed after.
async function withPhone(work) {
  const { context, profile } = await openPhone();
  try {
    return await work(context);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function floorMs(url) {
  return withPhone(async (context) => {
    const page = await context.newPage();
    await page.goto(url + 'floor/');
    await page.waitForFunction(() => window.floor && window.floor.firstFrameMs != null, null, { timeout: 60000 });
    return page.evaluate(() => window.floor.firstFrameMs);
  });
}

// The title's first frame; with `more`, what else is measured on the same start.
async function titleMs(url, more) {
  return withPhone(async (context) => {
    const loaded = [];
    context.on('response', (r) => {
      if (r.ok() && r.url().startsWith(url)) loaded.push(new URL(r.url()).pathname);
    });
    const { page, messages } = await openGame(context, url);
    await waitForReport(page, (r) => r.frames >= 60 && r.gameState === 'Waiting', { what: 'the title' });
    const ms = await page.evaluate(() => window.zelvint.state.firstFrameMs);
    const errors = messages.filter((m) => m.type === 'error');
    if (errors.length) throw new Error('the page logged errors: ' + errors.map((m) => m.text).join(' | '));
    return { ms, extra: more ? await more(page, loaded) : null };
  });
}

async function playAndTransfer(page, loaded) {
  // A tap where the title's start button is: the play begins; then five seconds of frames.
  await touch(page, [[195, 569]]);
  await waitForReport(page, (r) => r.gameState === 'Jumping', { what: 'the play after a tap on the title' });
  await page.waitForTimeout(500);
  await page.evaluate(() => window.zelvint.measureFrames(true));
  await page.waitForTimeout(5000);
  const { frameMs, renderer } = await page.evaluate(() => ({
    frameMs: [...window.zelvint.state.frameMs],
    renderer: window.zelvint.state.renderer,
  }));
  await page.evaluate(() => window.zelvint.measureFrames(false));
  const files = [...new Set(loaded.map((p) => (p.endsWith('/') ? p + 'index.html' : p)))].map((p) =>
    path.join(root, decodeURIComponent(p)),
  );
  const sizes = JSON.parse(execFileSync('python3', [path.join(here, 'web-transfer'), '--json', ...files], { encoding: 'utf8' }));
  return { frameMs, renderer, sizes };
}

const { server, url } = await serve(root);
let status = 0;
try {
  const titles = [], floors = [], ratios = [];
  let last = null;
  for (let i = 0; i < rounds; i++) {
    const lastRound = i === rounds - 1;
    let t, f;
    if (i % 2 === 0) {
      f = await floorMs(url);
      t = await titleMs(url, lastRound && playAndTransfer);
    } else {
      t = await titleMs(url, lastRound && playAndTransfer);
      f = await floorMs(url);
    }
    titles.push(t.ms);
    floors.push(f);
    ratios.push(t.ms / f);
    if (t.extra) last = t.extra;
    console.log(`round ${i + 1}: first title ${t.ms.toFixed(0)} ms, floor ${f.toFixed(0)} ms`);
  }
  for (const s of [...last.sizes.files].sort((a, b) => b.gzip_bytes - a.gzip_bytes))
    console.log(`  ${(s.gzip_bytes / 1e6).toFixed(3)} MB gzip  ${(s.bytes / 1e6).toFixed(3)} MB  ${path.relative(root, s.path)}`);
  figure('web.transfer_mb', last.sizes.gzip_bytes / 1e6, 10, 'MB');
  figure('web.first_title_ms', median(titles), 5000, 'ms');
  figure('web.floor_ms', median(floors), 2500, 'ms');
  figure('web.first_title_over_floor', median(ratios), 2, 'ratio');
  const p95 = percentile(last.frameMs, 0.95);
  console.log(`play: ${last.frameMs.length} frames measured; Chromium's renderer: ${last.renderer || '(no WebGL: the canvas is drawn in software)'}`);
  figure('web.play_frame_ms_p95', p95, 16.7, 'ms');
  const native = figures && fs.existsSync(figures)
    ? fs.readFileSync(figures, 'utf8').split('\n').map((l) => l.split(' ')).find((w) => w[0] === 'FIGURE' && w[1] === 'web.native_play_frame_ms_p95')
    : null;
  if (native) {
    figure('web.play_over_native', p95 / Number(native[2]), 3, 'ratio');
  } else {
    console.error('web-bench: no web.native_play_frame_ms_p95 in $ZELVINT_BENCH_FIGURES (bench_web_native_frame_bench gives it): web.play_over_native not measured');
    status = 1;
  }
} catch (e) {
  console.error('web-bench: ' + (e && e.stack ? e.stack : e));
  status = 1;
} finally {
  server.close();
}
process.exit(status);
