// Debian's Chromium, headless, as a phone (390 × 844 CSS pixels, devicePixelRatio 3, touch),
// driven through playwright-core; touches go through the DevTools protocol as a finger's would.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Chromium from ZELVINT_CHROMIUM or the PATH.
export function chromiumPath() {
  if (process.env.ZELVINT_CHROMIUM) return process.env.ZELVINT_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no chromium on the PATH (scripts/bootstrap web installs Debian\'s)');
}

// This machine's network is closed: Chromium's own background calls only make noise.
const quiet = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--mute-audio'];

// A browser with its own profile folder (kept across a restart when the same folder is given).
export async function openPhone(profile) {
  const dir = profile || fs.mkdtempSync(path.join(os.tmpdir(), `zelvint-web-${process.pid}-`));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: chromiumPath(),
    headless: true,
    args: quiet,
    ...phone,
  });
  return { context, profile: dir };
}

// The Chromium processes started for this profile folder (ours alone: the folder is ours).
export function browserPids(profile) {
  const out = execFileSync('ps', ['-eo', 'pid=,args='], { encoding: 'utf8' });
  return out.split('\n').filter((l) => l.includes(`--user-data-dir=${profile}`)).map((l) => Number(l.trim().split(/\s+/)[0]));
}

// A page of the game with its console collected; waits for the game's first frame.
export async function openGame(context, url, { waitFrame = true } = {}) {
  const page = await context.newPage();
  const messages = [];
  page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => messages.push({ type: 'error', text: String(e) }));
  await page.goto(url);
  if (waitFrame) await page.waitForFunction(() => window.zelvint && window.zelvint.state.firstFrameMs !== null, null, { timeout: 60000 });
  return { page, messages };
}

export async function report(page) {
  return page.evaluate(() => window.zelvint.report());
}

// Waits until `pred(report)` holds, polling the game's report.
export async function waitForReport(page, pred, { timeout = 30000, what = 'the report to change' } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await report(page);
    if (last && pred(last)) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}; last report ${JSON.stringify(last)}`);
}

// A finger on the screen: press, moves, release, in CSS pixels, through the DevTools protocol.
export async function touch(page, points, { stepMs = 16, holdMs = 0 } = {}) {
  const cdp = await page.context().newCDPSession(page);
  const at = (p) => [{ x: p[0], y: p[1], id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
  if (holdMs) await page.waitForTimeout(holdMs);
  for (const p of points.slice(1)) {
    await page.waitForTimeout(stepMs);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(p) });
  }
  await page.waitForTimeout(stepMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

export function line(from, to, steps) {
  const out = [];
  for (let i = 0; i <= steps; i++) out.push([from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps]);
  return out;
}

// The distinct colours of a PNG (8-bit RGB or RGBA, not interlaced, as Chromium writes them).
export function pngColours(buffer, limit = 1 << 20) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buffer.length) {
    const len = buffer.readUInt32BE(pos);
    const type = buffer.toString('ascii', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG layout');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('unexpected PNG colour type ' + body[9]);
    } else if (type === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = v & 255;
    }
    for (let x = 0; x < width && colours.size < limit; x += 3) {
      const i = x * channels;
      colours.add((cur[i] << 16) | (cur[i + 1] << 8) | cur[i + 2]);
    }
    cur.copy(prev);
  }
  return { width, height, colours: colours.size };
}
