// The browser test: the game built into build/web/, served on localhost and opened in Debian's
// headless Chromium through puppeteer-core.
//
//   1. A fresh profile opens the page: once the level is laid out the picture must show the game
//      (the water, the HUD's wallet), the canvas must fill its portrait box at the device's pixel
//      ratio and follow the screen when it turns, and a real tap must reach the game as a finger
//      and start a round; the tap also lets the page's audio start.
//   2. A reload with the autopilot (?autoplay) plays the level through to its win; its catches
//      vibrate the phone, but only after the player has touched the page.
//   3. The browser is closed the moment the level is won and started again on the same profile:
//      the game must come back on the next level, so the progress reached IndexedDB at once.
//   4. A reload of that page keeps it there.
//   5. The page is an installable app: Chromium reads its manifest without an error, the manifest
//      names the game, full screen, portrait, level 1's sky as its colours and icons that exist at
//      the sizes it says; the service worker took control on the first visit.
//   6. With the server gone and the network off, a reload still reaches the level; a new build
//      served in its place replaces the old build's cache.
// Any console error, uncaught exception or failed request fails the test. It prints the time to
// the first frame, the download's size, and the game's own time per frame while the autopilot
// plays (the main loop's work as the page measures it, Module.frameTimes), at full speed and with
// the CPU slowed four times as a phone's would be, and the WebGL calls a frame makes; these
// figures are printed, never judged here.
//
//   node web/test.mjs [--out FOLDER] [--readme FILE]
// FOLDER gets the screenshot and the profile (default build/web-test); FILE (README.md) gets its
// table of the page's figures, between its web-figures marks, replaced by the one printed.
// Needs NODE_DRIVER (the folder where puppeteer-core was installed; default build/web-node).
import { createRequire } from 'node:module';
import { cpSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { serve } from './serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const site = join(root, 'build/web');
const outArg = process.argv.indexOf('--out');
const out = resolve(outArg > 0 ? process.argv[outArg + 1] : join(root, 'build/web-test'));
const driverFolder = resolve(process.env.NODE_DRIVER || join(root, 'build/web-node'));
const puppeteer = createRequire(join(driverFolder, 'package.json'))('puppeteer-core');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
// Headless with a software GPU: WebGL2 through ANGLE on SwiftShader, as on a machine without one.
const chromiumFlags = ['--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--no-sandbox'];
const phone = { width: 405, height: 720, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
const levelTimeoutMs = 120000;

const failures = [];
const fail = (what) => { failures.push(what); console.log(`FAIL ${what}`); };
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const lines = [];

async function launch(profile) {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: 'new', args: chromiumFlags,
    userDataDir: profile, protocolTimeout: 60000 });
  const page = await browser.newPage();
  await page.setViewport(phone);
  // The first draw call of the page marks its first frame (the clock starts at navigation), and
  // vibrations are noted instead of played (a desktop browser may have none).
  await page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    window.audioContexts = [];
    const Context = window.AudioContext;
    window.AudioContext = window.webkitAudioContext = class extends Context {
      constructor(...args) { super(...args); window.audioContexts.push(this); }
    };
    Navigator.prototype.vibrate = function (pattern) { window.vibrations.push(pattern); return true; };
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = WebGL2RenderingContext.prototype[name];
      WebGL2RenderingContext.prototype[name] = function (...args) {
        if (window.firstDrawMs === undefined) window.firstDrawMs = performance.now();
        return draw.apply(this, args);
      };
    }
  });
  page.on('console', (message) => {
    const text = `${message.type()}: ${message.text()}`;
    lines.push(text);
    if (process.env.VERBOSE) console.log(`  ${text}`);
    if (message.type() === 'error') fail(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => fail(`uncaught in the page: ${error.message}`));
  page.on('requestfailed', (request) => fail(`request failed: ${request.url()} ${request.failure()?.errorText}`));
  return { browser, page };
}

// Waits for a console line matching `pattern` among those that came after `from`.
async function waitForLine(pattern, from, ms, what) {
  const start = Date.now();
  while (Date.now() - start < ms) {
    const found = lines.slice(from).find((line) => pattern.test(line));
    if (found) return found;
    await sleep(50);
  }
  fail(`no ${what} within ${ms / 1000} s`);
  return null;
}

const levelLine = /Level loaded: .* \(level (\d+)\)/;
const levelOf = (line) => (line ? Number(levelLine.exec(line)[1]) : -1);

// What the screenshot shows, measured in the page (which can decode PNG): the share of water-blue
// pixels in the middle of the picture, of coin-gold ones in the wallet's corner, and how many
// colours there are at all (a blank or one-colour page has a handful).
async function lookAt(page, png) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext('2d');
    g.drawImage(image, 0, 0);
    const { width, height } = image;
    const pixels = g.getImageData(0, 0, width, height).data;
    const share = (x0, y0, x1, y1, test) => {
      let hit = 0, all = 0;
      for (let y = Math.floor(y0 * height); y < y1 * height; y += 2)
        for (let x = Math.floor(x0 * width); x < x1 * width; x += 2) {
          const i = (y * width + x) * 4;
          all++;
          if (test(pixels[i], pixels[i + 1], pixels[i + 2])) hit++;
        }
      return hit / all;
    };
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) colours.add((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3);
    return {
      width, height, colours: colours.size,
      water: share(0, 0.15, 1, 0.65, (r, gr, b) => b > 110 && b > r + 25 && gr > r),
      gold: share(0, 0, 0.4, 0.08, (r, gr, b) => r > 190 && gr > 140 && b < 110),
    };
  }, png);
}

// The bytes each file of the page took on the wire and how it was encoded, from the browser's own
// network log (the length counts the response headers too).
async function watchWire(page) {
  const wire = {};
  const urls = {};
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  client.on('Network.responseReceived', ({ requestId, response }) => {
    const encoding = Object.entries(response.headers).find(([name]) => name.toLowerCase() === 'content-encoding');
    urls[requestId] = { file: new URL(response.url).pathname.slice(1) || 'index.html', encoding: encoding ? encoding[1] : 'none' };
  });
  client.on('Network.loadingFinished', ({ requestId, encodedDataLength }) => {
    // The first load of each file is the one over the network; later ones come from the worker.
    const seen = urls[requestId];
    if (seen && !wire[seen.file]) wire[seen.file] = { ...seen, bytes: encodedDataLength };
  });
  return { wire, client };
}

// Level 1's sky as CSS colours: the first entry of the palette its background takes its colours from.
function levelOneSky() {
  const assets = join(root, 'assets');
  const scene = readFileSync(join(assets, 'Scenes/Levels/Level1.scene.json'), 'utf8');
  const palette = JSON.parse(readFileSync(join(assets, /"colorPalette": "([^"]+)"/.exec(scene)[1]), 'utf8'));
  const css = (rgba) => '#' + rgba.slice(0, 3).map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
  return { theme: css(palette.colors[0].TopColor), background: css(palette.colors[0].BottomColor) };
}

async function checkApp(page, client) {
  const { errors, data } = await client.send('Page.getAppManifest');
  for (const e of errors) fail(`the manifest: ${e.message}${e.critical ? ' (critical)' : ''}`);
  let manifest = {};
  try { manifest = JSON.parse(data); } catch { fail('the manifest is not JSON'); }
  const sky = levelOneSky();
  const want = { name: 'Tidewick', short_name: 'Tidewick', display: 'fullscreen', orientation: 'portrait',
    theme_color: sky.theme, background_color: sky.background };
  for (const [key, value] of Object.entries(want))
    if (String(manifest[key]).toLowerCase() !== value.toLowerCase()) fail(`the manifest's ${key} is ${manifest[key]}, not ${value}`);
  const icons = manifest.icons || [];
  const seen = await page.evaluate(async (list) => Promise.all(list.map(async (icon) => {
    const response = await fetch(icon.src);
    if (!response.ok) return { src: icon.src, status: response.status };
    const bitmap = await createImageBitmap(await response.blob());
    return { src: icon.src, status: response.status, sizes: icon.sizes, size: `${bitmap.width}x${bitmap.height}` };
  })), icons);
  for (const icon of seen)
    if (icon.status !== 200 || icon.size !== icon.sizes) fail(`the icon ${icon.src} is ${icon.size ?? icon.status}, not ${icon.sizes}`);
  for (const needed of ['192x192', '512x512'])
    if (!seen.some((icon) => icon.size === needed)) fail(`the manifest has no ${needed} icon`);
  // The worker claims the page it was installed from once it has the whole build in its cache.
  const controlled = await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 })
    .then(() => true, () => false);
  if (!controlled) fail('the service worker did not take control of the first visit');
  return { icons: seen.length, cache: await page.evaluate(() => caches.keys()) };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] : NaN;
};

// The WebGL calls a frame makes, then the game's own time per frame while the autopilot plays.
async function measureFrames(page) {
  const cdp = await page.createCDPSession();
  // First the WebGL calls a frame makes, each a crossing from the wasm into JavaScript: counted by
  // wrapping the context's methods for a moment, after which the originals go back, so the
  // timing below runs without the wrappers. Counted before the timing, while the level is still
  // being played: the next level's loading later holds the frames back for seconds.
  // Read through the protocol without a user gesture: puppeteer's own evaluate carries one,
  // which would count as the player touching the page.
  await cdp.send('Runtime.evaluate', { expression: `(() => {
    window.glCalls = 0;
    window.glMethods = {};
    const proto = WebGL2RenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const method = Object.getOwnPropertyDescriptor(proto, name).value;
      if (typeof method !== 'function' || name === 'constructor') continue;
      window.glMethods[name] = method;
      proto[name] = function (...args) { window.glCalls++; return method.apply(this, args); };
    }
    Module.frameTimes = [];
  })()` });
  await sleep(1500);
  const { result: counted } = await cdp.send('Runtime.evaluate', { expression: `(() => {
    const counted = { calls: window.glCalls, frames: Module.frameTimes.length };
    Object.assign(WebGL2RenderingContext.prototype, window.glMethods);
    return counted;
  })()`, returnByValue: true });
  const { calls, frames: callFrames } = counted.value || {};
  if (!callFrames) fail(`the page drew no frame while its WebGL calls were counted (${JSON.stringify(counted)})`);

  // The game's own time per frame while the autopilot plays, at CPU throttling rates 1 and 4 taken
  // in turns (so both see the same stretches of play), two seconds each, three times.
  const times = { 1: [], 4: [] };
  for (let turn = 0; turn < 3; turn++) {
    for (const rate of [1, 4]) {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      await sleep(250);
      await cdp.send('Runtime.evaluate', { expression: 'Module.frameTimes = []' });
      await sleep(2000);
      const { result } = await cdp.send('Runtime.evaluate', { expression: 'Module.frameTimes', returnByValue: true });
      times[rate].push(...(result.value || []));
    }
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await cdp.detach();
  if (!times[1].length || !times[4].length) fail('the page timed no frames (Module.frameTimes stayed empty)');
  const frames = Object.fromEntries([1, 4].map((rate) => [rate,
    { median: median(times[rate]), p90: percentile(times[rate], 0.9), count: times[rate].length }]));
  frames.glCallsPerFrame = calls / callFrames;
  return frames;
}

async function main() {
  for (const file of ['index.html', 'tidewick.js', 'tidewick.wasm', 'tidewick.data'])
    try { statSync(join(site, file)); } catch { throw new Error(`${join(site, file)} is missing: run make web first`); }
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  const profile = join(out, 'profile');
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const report = {};

  // 1. First frame, screenshot, a real tap.
  let { browser, page } = await launch(profile);
  const { wire, client } = await watchWire(page);
  let mark = lines.length;
  await page.goto(url + '?log', { waitUntil: 'load' });
  const first = await waitForLine(levelLine, mark, 30000, 'level loaded on the first visit');
  if (levelOf(first) !== 1) fail(`a fresh profile starts on level ${levelOf(first)}, not 1`);
  await waitForLine(/Lane laid/, mark, 10000, 'coins laid out');
  report.levelOnScreenMs = Math.round(await page.evaluate(() => performance.now()));
  report.firstFrameMs = Math.round(await page.evaluate(() => window.firstDrawMs ?? -1));
  await sleep(500); // the coins' first frame on screen
  const shotPath = join(out, 'screenshot.png');
  // The driver writes no file when it is asked for the picture as text, so it is written here.
  const png = await page.screenshot({ encoding: 'base64' });
  writeFileSync(shotPath, Buffer.from(png, 'base64'));
  const seen = await lookAt(page, png);
  console.log(`screenshot ${shotPath}: ${seen.width}x${seen.height}, ${seen.colours} colours, ` +
    `water ${(seen.water * 100).toFixed(0)}% of the middle, gold ${(seen.gold * 100).toFixed(1)}% of the wallet corner`);
  if (seen.colours < 40) fail(`the first frame looks blank (${seen.colours} colours)`);
  if (seen.water < 0.3) fail(`the first frame shows little water (${(seen.water * 100).toFixed(0)}%)`);
  if (seen.gold < 0.005) fail('the first frame shows no wallet coin in the HUD');
  // The canvas fills the portrait screen at the device's pixel ratio, and follows the screen when
  // it turns: sideways it keeps a portrait box of the full height.
  const checkBox = async (cssWidth, cssHeight, when) => {
    const box = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight, ratio: devicePixelRatio };
    });
    // A box of fractional CSS pixels is reported rounded, its pixels are rounded down.
    const near = (pixels, css) => Math.abs(pixels - css * box.ratio) <= box.ratio;
    if (box.cssHeight !== cssHeight || box.cssWidth !== cssWidth || !near(box.width, box.cssWidth) ||
        !near(box.height, box.cssHeight))
      fail(`${when} the canvas is ${box.width}x${box.height} pixels in a ${box.cssWidth}x${box.cssHeight} box at ratio ${box.ratio}`);
  };
  await checkBox(phone.width, phone.height, 'upright');
  await page.setViewport({ ...phone, width: phone.height, height: phone.width });
  await sleep(500);
  await checkBox(Math.round(phone.width * 9 / 16), phone.width, 'turned sideways');
  await page.setViewport(phone);
  await sleep(500);
  await checkBox(phone.width, phone.height, 'turned back');
  // The cast aims where the finger lands: a tap left of the middle drops the magnet to the left,
  // which a finger mapped to the wrong place (or mirrored) would not.
  mark = lines.length;
  await page.touchscreen.tap(phone.width / 4, phone.height * 0.6);
  await waitForLine(/^log: Cast$/, mark, 5000, 'cast after a tap on the screen');
  const landing = await waitForLine(/Magnet in the water at x/, mark, 20000, 'the magnet landing');
  const landingX = landing ? Number(/at x (-?[\d.]+)/.exec(landing)[1]) : NaN;
  if (!(landingX < -1)) fail(`a tap a quarter from the left landed the magnet at x ${landingX}`);
  const audio = await page.evaluate(() => window.audioContexts.map((c) => c.state).join(', ') || 'none');
  if (audio !== 'running') fail(`audio is ${audio} after the first tap, not running`);
  const app = await checkApp(page, client);
  if (app.cache.length !== 1) fail(`the first visit left the caches [${app.cache.join(', ')}], not one of this build`);

  // 2. The autopilot wins the level.
  mark = lines.length;
  const started = Date.now();
  await page.goto(url + '?autoplay&log', { waitUntil: 'load' });
  const played = await waitForLine(levelLine, mark, 30000, 'level loaded for the autopilot');
  if (levelOf(played) !== 1) fail(`the level played is ${levelOf(played)}, not 1 (a tap alone must not advance it)`);
  // Browsers let a page vibrate only once the player has touched it: until then the casts and
  // catches stay still. A key press counts as a touch and leaves the autopilot's finger alone.
  await waitForLine(/^log: Reel$/, mark, levelTimeoutMs, 'the autopilot reeling in');
  const quiet = await page.evaluate(() => window.vibrations.length);
  await page.keyboard.press('KeyA');
  report.frames = await measureFrames(page);
  report.load = loadavg()[0];
  // The moment the level is won, as a player closing the tab then would.
  await waitForLine(/^log: Success$/, mark, levelTimeoutMs, 'level won by the autopilot');
  report.levelSeconds = Math.round((Date.now() - started) / 1000);
  const vibrations = await page.evaluate(() => window.vibrations);
  if (quiet !== 0) fail(`the page vibrated ${quiet} times before the player touched it`);
  if (vibrations.length === 0 || !vibrations.every((ms) => Number.isInteger(ms) && ms > 0 && ms <= 1000))
    fail(`the end of a round gave these vibrations: [${vibrations.join(', ')}]`);
  report.vibrations = vibrations.length;

  // 3. Closed at once, started again.
  await browser.close();
  ({ browser, page } = await launch(profile));
  mark = lines.length;
  await page.goto(url + '?log', { waitUntil: 'load' });
  const next = await waitForLine(levelLine, mark, 30000, 'level loaded after the browser restarted');
  if (levelOf(next) !== 2) fail(`after winning level 1 the game came back on level ${levelOf(next)}, not 2`);

  // 4. A reload keeps it.
  mark = lines.length;
  await page.reload({ waitUntil: 'load' });
  const again = await waitForLine(levelLine, mark, 30000, 'level loaded after a reload');
  if (levelOf(again) !== 2) fail(`after a reload the game is on level ${levelOf(again)}, not 2`);

  // 6. Without the server and the network, from the service worker's cache alone.
  const port = server.address().port;
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
  await page.setOfflineMode(true);
  mark = lines.length;
  await page.reload({ waitUntil: 'load' });
  const offline = await waitForLine(levelLine, mark, 30000, 'level loaded with the network off');
  if (levelOf(offline) !== 2) fail(`offline the game came back on level ${levelOf(offline)}, not 2`);
  report.offline = levelOf(offline);
  await page.setOfflineMode(false);
  // A new build on the same address (its worker under a new version): once it has loaded, only its
  // cache is left.
  const nextBuild = join(out, 'next-build');
  cpSync(site, nextBuild, { recursive: true });
  rmSync(join(nextBuild, 'sw.js.gz'), { force: true });
  rmSync(join(nextBuild, 'sw.js.br'), { force: true });
  const worker = readFileSync(join(nextBuild, 'sw.js'), 'utf8');
  const oldCache = /const cacheName = '([^']+)'/.exec(worker)[1];
  writeFileSync(join(nextBuild, 'sw.js'), worker.replace(oldCache, `${oldCache}-next`));
  const nextServer = await serve(nextBuild, { port });
  await page.reload({ waitUntil: 'load' });
  const replaced = await page.waitForFunction((name) => caches.keys().then((keys) => keys.length === 1 && keys[0] === name),
    { timeout: 30000, polling: 250 }, `${oldCache}-next`).then(() => true, () => false);
  if (!replaced) fail(`a new build left the caches [${(await page.evaluate(() => caches.keys())).join(', ')}]`);
  await browser.close();
  nextServer.close();

  // Kilobytes of 1,000 bytes, as the figures have always been quoted.
  const files = ['tidewick.wasm', 'tidewick.data', 'tidewick.js', 'index.html'];
  const raw = Object.fromEntries(files.map((f) => [f, statSync(join(site, f)).size]));
  const gz = Object.fromEntries(files.map((f) => [f, gzipSync(readFileSync(join(site, f)), { level: 9 }).length]));
  const kb = (bytes) => `${(bytes / 1000).toFixed(0)} KB`;
  const sum = (sizes) => files.reduce((total, f) => total + sizes[f], 0);
  const list = (sizes) => files.map((f) => `${f} ${kb(sizes[f])}`).join(', ');
  console.log(`download (raw): ${list(raw)}; total ${kb(sum(raw))}`);
  console.log(`download (gzip -9): ${list(gz)}; total ${kb(sum(gz))}`);
  // What the first visit really received: every compressible file compressed, about as small as
  // the precompressed file on disk.
  const received = files.map((f) => wire[f] || { file: f, encoding: 'not seen', bytes: 0 });
  for (const r of received) {
    const onDisk = { br: '.br', gzip: '.gz' }[r.encoding];
    if (!onDisk) { fail(`${r.file} came ${r.encoding === 'not seen' ? 'without being seen' : 'uncompressed'}`); continue; }
    const size = statSync(join(site, r.file + onDisk)).size;
    if (Math.abs(r.bytes - size) > 2048) fail(`${r.file} took ${r.bytes} bytes on the wire, its ${r.encoding} file ${size}`);
  }
  console.log(`download as received: ${received.map((r) => `${r.file} ${kb(r.bytes)} (${r.encoding})`).join(', ')}; ` +
    `total ${kb(received.reduce((sum, r) => sum + r.bytes, 0))}`);
  console.log(`installable: ${app.icons} icons, the service worker in control; offline the game reached level ${report.offline}`);
  console.log(`first frame ${report.firstFrameMs} ms after navigation, level on screen by ${report.levelOnScreenMs} ms; ` +
    `the autopilot won level 1 in ${report.levelSeconds} s, with ${report.vibrations} vibrations`);
  const frame = (f) => (f ? `${f.median.toFixed(2)} ms median, ${f.p90.toFixed(2)} ms at the 90th percentile, ${f.count} frames` : 'not measured');
  console.log(`frame: ${frame(report.frames?.[1])} (the game's own work per frame, full CPU speed)`);
  console.log(`throttled frame: ${report.frames ? report.frames[4].median.toFixed(2) : 'NaN'} ms ` +
    `(${frame(report.frames?.[4])}, CPU throttled 4x)`);
  const glCalls = report.frames?.glCallsPerFrame;
  console.log(`GL calls per frame: ${glCalls === undefined ? 'NaN' : glCalls.toFixed(1)}`);
  const rows = [
    ['download, gzip -9', `${kb(sum(gz))}: ${list(gz)}`],
    ['download, raw', `${kb(sum(raw))}: ${list(raw)}`],
    ['download as received from `make web-serve`', `${kb(received.reduce((total, r) => total + r.bytes, 0))}: ` +
      received.map((r) => `${r.file} ${kb(r.bytes)} (${r.encoding})`).join(', ')],
    ['first frame (first WebGL draw after navigation)', `${report.firstFrameMs} ms`],
    ['level on screen (HUD, water, coins laid)', `${report.levelOnScreenMs} ms`],
    ["the game's own time per frame, autopilot playing", frame(report.frames?.[1])],
    ['the same with the CPU throttled 4x (a phone)', frame(report.frames?.[4])],
    ['WebGL calls a frame, autopilot playing', glCalls === undefined ? 'not measured' : glCalls.toFixed(1)],
    ["the autopilot's level 1 at normal speed", `${report.levelSeconds} s`],
    ["the machine's load while the frames were timed (1-minute average)", `${report.load?.toFixed(1)} on ${cpus().length} cores`],
  ];
  const table = ['| figure | value |', '|---|---|', ...rows.map(([name, value]) => `| ${name} | ${value} |`)].join('\n');
  console.log(table);
  const readmeArg = process.argv.indexOf('--readme');
  if (readmeArg > 0 && !failures.length) {
    const readme = resolve(process.argv[readmeArg + 1]);
    const text = readFileSync(readme, 'utf8');
    const marks = /(<!-- web-figures -->\n)[^]*?(<!-- \/web-figures -->)/;
    if (!marks.test(text)) throw new Error(`${readme} has no web-figures marks`);
    writeFileSync(readme, text.replace(marks, (_, open, close) => `${open}${table}\n${close}`));
    console.log(`the table is in ${readme}`);
  }
  if (failures.length) {
    console.log(`web test FAILED (${failures.length}): the page's console is in ${join(out, 'console.log')}`);
  } else {
    console.log('web test passed');
  }
}

try {
  await main();
} catch (error) {
  fail(error.stack || String(error));
}
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'console.log'), lines.join('\n') + '\n');
process.exit(failures.length ? 1 : 0);
