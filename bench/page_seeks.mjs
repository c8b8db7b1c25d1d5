// Seek latency in the page as a person meets it, in headless chromium: from a
// key press to the first picture of the place it seeks to on the canvas.
// Each round: a fresh page, the show started and at once End and on into the
// credits; a fresh page again, and 2 s after it was ready (the states it seeks
// through only begun) End and a few seeks far ahead and back, then more keys
// once the page has computed the show; and starts far in (?start=finale,
// ?start=40, ?start=360), from the click to the first picture. The rounds
// give the median and the worst of each.
// Usage (from the repository's root, after ./test.sh has installed
// puppeteer-core in build/browser-tests):
//   VESK_BROWSER_MODULES=build/browser-tests node bench/page_seeks.mjs [--site build-web/site] [--rounds N]
import { launchChromium } from '../tests/browser/chromium.mjs';
import { serve } from '../web/serve.mjs';

const options = { site: 'build-web/site', rounds: 3 };
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  if (arg === '--site') options.site = process.argv[++i];
  else if (arg === '--rounds') options.rounds = Number(process.argv[++i]);
  else throw new Error(`unknown argument ${arg}`);
}

// In the page: each key press's time and where the show was, and the time
// the first picture of the place it asked for is put on the canvas: the
// finale's (End), the loading screen's (Home), the next scene's (PageDown),
// an earlier one (PageUp), 4 s or more on or back (Right, Left).
function watchSeeks() {
  window.seekTimes = [];
  let pressed = null;
  const player = () => JSON.parse(Module.ccall('vesk_player_state', 'string', [], []));
  const order = () => JSON.parse(Module.ccall('vesk_scenes', 'string', [], [])).map((s) => s.name);
  const arrived = {
    End: (s) => s.scene === 'finale',
    Home: (s) => s.scene === 'loading',
    PageDown: (s, from) => order().indexOf(s.scene) === order().indexOf(from.scene) + 1,
    PageUp: (s, from) => s.frame < from.frame,
    ArrowRight: (s, from) => s.frame >= from.frame + 240,
    ArrowLeft: (s, from) => s.frame <= from.frame - 240,
  };
  document.addEventListener('keydown', (event) => {
    if (typeof Module !== 'object' || !Module._vesk_player_state || !arrived[event.key]) return;
    pressed = { at: performance.now(), key: event.key, from: player() };
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    window.firstFrameAt ??= performance.now();
    if (pressed) {
      const state = player();
      if (!state.seeking && arrived[pressed.key](state, pressed.from)) {
        window.seekTimes.push({ key: pressed.key, ms: performance.now() - pressed.at, frame: state.frame });
        pressed = null;
      }
    }
    return result;
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const state = (page) => page.evaluate(() => JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])));

// Presses each key once the seek before it has been seen on the canvas.
async function pressAll(page, keys) {
  for (const key of keys) {
    const before = await page.evaluate(() => window.seekTimes.length);
    await page.keyboard.press(key);
    await page.waitForFunction((n) => window.seekTimes.length > n, { timeout: 120000, polling: 20 }, before);
  }
  const times = await page.evaluate(() => window.seekTimes.splice(0));
  return times;
}

async function ready(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.vesk.state === 'ready', { timeout: 60000, polling: 20 });
  return Date.now();
}

const first = ['End', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'Home'];
const early = ['End', 'Home', 'PageDown', 'PageDown', 'ArrowRight', 'End', 'ArrowLeft', 'PageUp'];
const filled = ['End', 'Home', 'PageDown', 'PageDown', 'ArrowRight', 'ArrowRight', 'ArrowLeft',
                'PageUp', 'End', 'ArrowRight', 'ArrowLeft', 'PageUp', 'PageUp', 'PageDown', 'Home'];

const server = await serve(options.site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const chromium = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
const { browser } = chromium;
const results = { first: [], early: [], finaleFirst: [], filled: [], start: {}, fill: [] };
try {
  for (let round = 1; round <= options.rounds; round++) {
    let page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await page.evaluateOnNewDocument(watchSeeks);
    // At once: the finale and on into the credits as soon as the show plays.
    await ready(page, base);
    await page.mouse.click(480, 360);
    await page.waitForFunction(() => window.vesk.frames > 0, { timeout: 60000, polling: 20 });
    results.first.push(...(await pressAll(page, first)).map((t) => t.ms));
    await page.close();

    page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await page.evaluateOnNewDocument(watchSeeks);
    const readyAt = await ready(page, base);
    await page.mouse.click(480, 360);
    await page.waitForFunction(() => window.vesk.frames > 0, { timeout: 60000, polling: 20 });
    await sleep(Math.max(0, readyAt + 2000 - Date.now()));
    const times = await pressAll(page, early);
    results.finaleFirst.push(times[0].ms);
    results.early.push(...times.map((t) => t.ms));
    // Once the page knows the show up to the end of the credits' first round.
    await page.waitForFunction(() => JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])).length > 0,
                               { timeout: 900000, polling: 200 });
    results.fill.push(Date.now() - readyAt);
    results.filled.push(...(await pressAll(page, filled)).map((t) => t.ms));
    await page.close();

    // A start far in: the click to its first picture.
    for (const [start, scene] of [['finale', 'finale'], ['40', 'rings'], ['360', 'finale']]) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(watchSeeks);
      await ready(page, `${base}?start=${start}`);
      const clicked = await page.evaluate(() => {
        document.getElementById('stage').click();
        return performance.now();
      });
      await page.waitForFunction(() => window.vesk.frames > 0, { timeout: 120000, polling: 10 });
      const shown = await page.evaluate(() => window.firstFrameAt);
      const s = await state(page);
      if (s.scene !== scene) throw new Error(`?start=${start} showed ${JSON.stringify(s)}`);
      (results.start[start] ??= []).push(shown - clicked);
      await page.close();
    }
    console.error(`round ${round} of ${options.rounds} done`);
  }
} finally {
  await chromium.close();
  server.close();
}

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms, worst ${sorted[sorted.length - 1].toFixed(0)} ms (${sorted.length})`;
};
console.log(`key press to picture, ${options.rounds} rounds`);
console.log(`at once after the click (${first.join(' ')})  ${summary(results.first)}`);
console.log(`End 2 s after the page is ready  ${summary(results.finaleFirst)}`);
console.log(`from 2 s after ready (${early.join(' ')})  ${summary(results.early)}`);
console.log(`once the show is computed (${filled.length} keys)  ${summary(results.filled)}`);
console.log(`the show computed up to the end of the credits' first round, playing, from ready  ${summary(results.fill)}`);
for (const [start, times] of Object.entries(results.start)) {
  console.log(`?start=${start}, click to first picture  ${summary(times)}`);
}
