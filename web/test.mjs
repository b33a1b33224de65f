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
// Any console error, uncaught exception or failed request fails the test. It prints the time to
// the first frame and the download's size.
//
//   node web/test.mjs [--out FOLDER]   (FOLDER gets the screenshot and the profile; default build/web-test)
// Needs NODE_DRIVER (the folder where puppeteer-core was installed; default build/web-node).
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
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
  let mark = lines.length;
  await page.goto(url + '?log', { waitUntil: 'load' });
  const first = await waitForLine(levelLine, mark, 30000, 'level loaded on the first visit');
  if (levelOf(first) !== 1) fail(`a fresh profile starts on level ${levelOf(first)}, not 1`);
  await waitForLine(/Lane laid/, mark, 10000, 'coins laid out');
  report.levelOnScreenMs = Math.round(await page.evaluate(() => performance.now()));
  report.firstFrameMs = Math.round(await page.evaluate(() => window.firstDrawMs ?? -1));
  await sleep(500); // the coins' first frame on screen
  const shotPath = join(out, 'screenshot.png');
  const png = await page.screenshot({ path: shotPath, encoding: 'base64' });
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
  const audio = await page.evaluate(() => (typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none'));
  if (audio !== 'running') fail(`audio is ${audio} after the first tap, not running`);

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
  await browser.close();
  server.close();

  const gz = (file) => gzipSync(readFileSync(join(site, file)), { level: 9 }).length;
  const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;
  const files = ['tidewick.wasm', 'tidewick.data', 'tidewick.js', 'index.html'];
  const total = files.reduce((sum, f) => sum + gz(f), 0);
  console.log(`download (gzip -9): ${files.map((f) => `${f} ${kb(gz(f))}`).join(', ')}; total ${kb(total)}`);
  console.log(`first frame ${report.firstFrameMs} ms after navigation, level on screen by ${report.levelOnScreenMs} ms; ` +
    `the autopilot won level 1 in ${report.levelSeconds} s, with ${report.vibrations} vibrations`);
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
