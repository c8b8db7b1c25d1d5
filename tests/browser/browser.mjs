// The show's page in headless chromium, served on 127.0.0.1:
//  - ?frame=N leaves on the canvas exactly the frame the native capture wrote;
//  - ?passes hashes every frame up to the finale, the music's first minute
//    and the music's tape at a few points, as vesk-pass-record does;
//  - the player's calls on a live show: a seek while paused shows the native
//    capture's frame there and stays paused, and the show goes on after; muted
//    or paused, the music is silent, and plays again after;
//  - ?t=40 says in words that it is finding the moment, then shows the
//    native capture's frame at 40 s;
//  - the About link shows the show's licence and libopenmpt's notice, as the
//    site's LICENSE.txt and THIRD_PARTY.txt hold them, and closes again with
//    Escape without starting the show;
//  - a live run with its music, started at the finale (?start=finale): passes
//    advance, sound is made, Tab reaches the finale, Escape ends the show and
//    the page says so; frozen for a while (as browsers freeze background
//    tabs), the music agrees with the picture again once the page goes on;
//  - a ?frame= that is no frame the show reaches, and a missing vesk.wasm,
//    end in a sentence that says so.
//  - the player around the show (controls.mjs): its keys, its bar by pointer
//    and by touch at 360 x 640, Escape in full screen, and what a link to
//    the page shows.
// Usage: node browser.mjs --site DIR [--reference N=FILE.ppm ...] [--record FILE]
//                         [--shots DIR] [--only NAME,...]
//   --only: some of refusals, frames, passes, seeks, start, about, preview,
//           live, controls, touch
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve } from '../../web/serve.mjs';
import { launchChromium } from './chromium.mjs';
import { testControls, testPreview, testTouch } from './controls.mjs';

const options = { site: null, references: [], record: null, shots: null, only: null };
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  if (arg === '--site') options.site = process.argv[++i];
  else if (arg === '--only') options.only = new Set(process.argv[++i].split(','));
  else if (arg === '--shots') options.shots = process.argv[++i];
  else if (arg === '--record') options.record = process.argv[++i];
  else if (arg === '--reference') {
    const [frame, file] = process.argv[++i].split('=');
    options.references.push({ frame: Number(frame), file });
  } else throw new Error(`unknown argument ${arg}`);
}

let failures = 0;
const fail = (what) => { failures++; console.log(`FAIL: ${what}`); };
const ok = (what) => console.log(`ok: ${what}`);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A binary PPM (as pngtopnm writes it): its RGB bytes.
function readPpm(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.subarray(0, 64).toString('latin1').match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  if (!header || header[3] !== '255') throw new Error(`${file} is not an 8-bit binary PPM`);
  return { width: Number(header[1]), height: Number(header[2]),
           rgb: bytes.subarray(header[0].length) };
}

// The canvas's pixels as RGBA bytes.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return JSON.stringify({ width: canvas.width, height: canvas.height, data: btoa(text) });
  });
  const { width, height, data } = JSON.parse(base64);
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

function compareFrame(frame, canvas, reference) {
  if (canvas.width !== reference.width || canvas.height !== reference.height) {
    return `frame ${frame}: the canvas is ${canvas.width}x${canvas.height}, the capture ${reference.width}x${reference.height}`;
  }
  let differing = 0;
  let first = null;
  for (let i = 0; i < reference.width * reference.height; i++) {
    const same = canvas.rgba[4 * i] === reference.rgb[3 * i] &&
                 canvas.rgba[4 * i + 1] === reference.rgb[3 * i + 1] &&
                 canvas.rgba[4 * i + 2] === reference.rgb[3 * i + 2] &&
                 canvas.rgba[4 * i + 3] === 255;
    if (!same) {
      differing++;
      if (first === null) first = i;
    }
  }
  if (differing === 0) return null;
  const x = first % reference.width;
  const y = Math.floor(first / reference.width);
  const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `frame ${frame}: ${differing} pixels differ from the native capture; the first at (${x}, ${y}) ` +
         `is ${hex(canvas.rgba.subarray(4 * first, 4 * first + 4))} in the browser, ` +
         `${hex(reference.rgb.subarray(3 * first, 3 * first + 3))} natively`;
}

// The finale on the canvas: its two black bars over the floor and its reflection.
async function finaleShowing(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    if (canvas.width !== 640 || canvas.height !== 480) return false;
    const d = canvas.getContext('2d').getImageData(0, 0, 640, 480).data;
    const lit = (y0, y1) => {
      let n = 0;
      for (let y = y0; y <= y1; y++) {
        for (let x = 0; x < 640; x++) {
          const i = 4 * (640 * y + x);
          if (d[i] | d[i + 1] | d[i + 2]) n++;
        }
      }
      return n / (640 * (y1 - y0 + 1));
    };
    return lit(161, 179) === 0 && lit(301, 319) === 0 && lit(2, 150) > 0.9 && lit(330, 478) > 0.9;
  });
}

async function waitFor(page, what, condition, timeoutMs, ...args) {
  try {
    await page.waitForFunction(condition, { timeout: timeoutMs, polling: 200 }, ...args);
    return true;
  } catch {
    const state = await page.evaluate(() => JSON.stringify(window.vesk)).catch(() => '?');
    fail(`${what} (page: ${state})`);
    return false;
  }
}

async function newPage(browser, problems) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  return page;
}

async function testFrames(browser, base) {
  for (const { frame, file } of options.references) {
    const problems = [];
    const page = await newPage(browser, problems);
    await page.goto(`${base}?frame=${frame}`);
    const started = Date.now();
    if (await waitFor(page, `frame ${frame} was never shown`,
                      () => ['frame-shown', 'problem'].includes(window.vesk.state), 600000)) {
      const state = await page.evaluate(() => window.vesk.state);
      const shown = await page.evaluate(() => window.vesk.shownFrame);
      if (state !== 'frame-shown' || shown !== frame) {
        fail(`frame ${frame}: the page ended in state ${state} having shown frame ${shown}`);
      } else {
        const difference = compareFrame(frame, await canvasPixels(page), readPpm(file));
        if (difference) fail(difference);
        else ok(`frame ${frame} in the browser is byte for byte the native capture's (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      }
    }
    for (const problem of problems) fail(`frame ${frame}: ${problem}`);
    await page.close();
  }
}

// "hash FRAME HEX" lines of a pass record as an array by frame.
const recordHashes = (text) => text.split('\n').filter((line) => line.startsWith('hash '))
  .map((line) => line.split(' ')[2]);

async function testWholeShow(browser, base) {
  const native = recordHashes(fs.readFileSync(options.record, 'utf8'));
  const problems = [];
  const page = await newPage(browser, problems);
  await page.goto(`${base}?passes`);
  const started = Date.now();
  if (await waitFor(page, 'the page never finished recording the show',
                    () => ['passes-done', 'problem'].includes(window.vesk.state), 900000)) {
    const browserHashes = recordHashes(await page.evaluate(() => window.vesk.passRecord || ''));
    const first = native.findIndex((hash, n) => browserHashes[n] !== hash);
    if (native.length < 6000 || browserHashes.length !== native.length) {
      fail(`the records hold ${browserHashes.length} frames in the browser, ${native.length} natively`);
    } else if (first >= 0) {
      const differing = native.filter((hash, n) => browserHashes[n] !== hash).length;
      fail(`${differing} of ${native.length} frames differ from the native ones, the first is frame ${first}`);
    } else {
      ok(`all ${native.length} frames up to the finale hash alike in the browser and natively (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    }
    const musicLine = (text) => text.split('\n').find((line) => line.startsWith('music ')) || 'none';
    const nativeMusic = musicLine(fs.readFileSync(options.record, 'utf8'));
    const browserMusic = musicLine(await page.evaluate(() => window.vesk.passRecord || ''));
    if (nativeMusic.startsWith('music none') || nativeMusic !== browserMusic) {
      fail(`the music renders differently: "${browserMusic}" in the browser, "${nativeMusic}" natively`);
    } else {
      ok(`the music's first ${nativeMusic.split(' ')[1]} s render to the same samples in the browser and natively`);
    }
    // The tape the page plays from: the same samples at points mid-song, at
    // the loop's join and past one loop.
    const tapeLine = (text) => text.split('\n').find((line) => line.startsWith('tape ')) || 'none';
    const nativeTape = tapeLine(fs.readFileSync(options.record, 'utf8'));
    const browserTape = tapeLine(await page.evaluate(() => window.vesk.passRecord || ''));
    if (nativeTape === 'none' || nativeTape.startsWith('tape none') || nativeTape !== browserTape) {
      fail(`the music's tape differs: "${browserTape}" in the browser, "${nativeTape}" natively`);
    } else {
      ok('the music from points mid-song, at the loop and past it is the same in the browser and natively');
    }
  }
  for (const problem of problems) fail(`whole show: ${problem}`);
  await page.close();
}

// The player's calls on a live show: each seek, made while paused, back and
// forth, leaves on the canvas the native capture's frame, and stays paused.
async function testSeeks(browser, base) {
  if (options.references.length === 0) return;
  const problems = [];
  const page = await newPage(browser, problems);
  await page.goto(base);
  if (!await waitFor(page, 'the start screen never offered to start',
                     () => window.vesk.state === 'ready', 60000)) return;
  await page.mouse.click(480, 360);
  const state = () => page.evaluate(() => JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])));
  if (!await waitFor(page, 'the show never played with its length known',
                     () => window.vesk.state === 'playing' && window.vesk.frames > 0 &&
                           JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])).length > 0,
                     300000)) return;
  await page.evaluate(() => Module.ccall('vesk_set_paused', null, ['number'], [1]));
  // Later, earlier, then between: a seek back restores a state, one forward
  // may go on from where the show is.
  const order = [...options.references].sort((a, b) => b.frame - a.frame);
  order.push(order.shift());
  for (const { frame, file } of order) {
    const shown = await page.evaluate(() => window.vesk.frames);
    await page.evaluate((f) => Module.ccall('vesk_seek', null, ['number'], [f]), frame);
    if (!await waitFor(page, `the seek to frame ${frame} never showed a picture`, (f, n) => {
      const s = JSON.parse(Module.ccall('vesk_player_state', 'string', [], []));
      return !s.seeking && s.frame === f && window.vesk.frames > n;
    }, 60000, frame, shown)) continue;
    const difference = compareFrame(frame, await canvasPixels(page), readPpm(file));
    if (difference) fail(`after a seek: ${difference}`);
    else ok(`a seek to frame ${frame} shows the native capture's frame`);
    const after = await state();
    if (!after.paused) fail(`the seek to frame ${frame} did not stay paused: ${JSON.stringify(after)}`);
  }
  const stillAt = await page.evaluate(() => window.vesk.frames);
  await page.evaluate(() => Module.ccall('vesk_set_paused', null, ['number'], [0]));
  if (await waitFor(page, 'the show did not go on after the pause',
                    (n) => window.vesk.frames > n + 30, 30000, stillAt)) {
    ok('the show goes on after the pause');
  }
  // Muted, and paused, the music is silent; unmuted it plays again.
  const audio = () => page.evaluate(() => ({ ...window.vesk.audio }));
  const silentWhile = async (what, call, undo) => {
    if (!await waitFor(page, `no music before ${what}`, () => window.vesk.audio.sum > 1, 60000)) return;
    await page.evaluate(call);
    // A block or two may have been rendered before the call.
    const blocks = (await audio()).blocks;
    if (!await waitFor(page, `no sound blocks while ${what}`,
                       (b) => window.vesk.audio.blocks > b + 2, 30000, blocks)) return;
    const before = await audio();
    if (!await waitFor(page, `no sound blocks while ${what}`,
                       (b) => window.vesk.audio.blocks > b + 10, 30000, before.blocks)) return;
    const after = await audio();
    if (after.sum === before.sum) ok(`the music is silent while ${what}`);
    else fail(`while ${what} the music made a sum of magnitudes ${after.sum - before.sum}`);
    await page.evaluate(undo);
    if (await waitFor(page, `the music never came back after ${what}`,
                      (s) => window.vesk.audio.sum > s + 1, 30000, after.sum)) {
      ok(`the music plays again after ${what}`);
    }
  };
  await silentWhile('muted', () => Module.ccall('vesk_set_muted', null, ['number'], [1]),
                    () => Module.ccall('vesk_set_muted', null, ['number'], [0]));
  await silentWhile('paused', () => Module.ccall('vesk_set_paused', null, ['number'], [1]),
                    () => Module.ccall('vesk_set_paused', null, ['number'], [0]));
  for (const problem of problems) fail(`seeks: ${problem}`);
  await page.close();
}

// ?t=SECONDS starts the show there: the page says so in words until the first
// picture, which is the native capture's frame at that moment.
async function testStartAtSeconds(browser, base) {
  const reference = options.references.find((r) => r.frame === 2400);
  if (!reference) return;
  const problems = [];
  const page = await newPage(browser, problems);
  await page.goto(`${base}?t=40`);
  if (!await waitFor(page, '?t=40: the start screen never offered to start',
                     () => window.vesk.state === 'ready', 60000)) return;
  // The click and what the page says in one turn of the page, before any
  // animation frame can show a picture; paused at once, so that the first
  // picture stays on the canvas.
  const said = await page.evaluate(() => {
    document.getElementById('stage').click();
    Module.ccall('vesk_set_paused', null, ['number'], [1]);
    const start = document.getElementById('start');
    return { frames: window.vesk.frames, text: document.getElementById('start-text').textContent,
             visible: getComputedStyle(start).display !== 'none' };
  });
  if (said.frames === 0 && said.visible && /finding the moment/i.test(said.text)) {
    ok(`?t=40 says "${said.text}" until its first picture`);
  } else {
    fail(`?t=40 before its first picture: ${JSON.stringify(said)}`);
  }
  if (await waitFor(page, '?t=40 never showed a picture', () => window.vesk.frames > 0, 300000)) {
    const state = await page.evaluate(() => JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])));
    const difference = compareFrame(2400, await canvasPixels(page), readPpm(reference.file));
    if (state.frame !== 2400) fail(`?t=40 shows frame ${state.frame}`);
    else if (difference) fail(`?t=40: ${difference}`);
    else ok('?t=40 shows the native capture\'s frame at 40 s');
  }
  for (const problem of problems) fail(`?t=40: ${problem}`);
  await page.close();
}

async function testAbout(browser, base) {
  const problems = [];
  const page = await newPage(browser, problems);
  await page.goto(base);
  if (!await waitFor(page, 'the start screen never offered to start',
                     () => window.vesk.state === 'ready', 60000)) return;
  const licence = fs.readFileSync(path.join(options.site, 'LICENSE.txt'), 'utf8');
  const source = process.env.VESK_SOURCE_DIR;
  if (source) {
    for (const [copy, original] of [['LICENSE.txt', 'LICENSE'], ['THIRD_PARTY.txt', 'THIRD_PARTY.md']]) {
      if (!fs.readFileSync(path.join(options.site, copy)).equals(fs.readFileSync(path.join(source, original)))) {
        fail(`the site's ${copy} is not the source tree's ${original}`);
      }
    }
  }
  await page.click('#about-link');
  const loaded = await waitFor(page, 'About never showed both texts', () => {
    const text = (id) => document.getElementById(id).textContent;
    return document.getElementById('about').open && !/^Loading/.test(text('about-licence')) &&
           !/^Loading/.test(text('about-libopenmpt'));
  }, 20000);
  if (loaded) {
    const shown = await page.evaluate(() => ({
      licence: document.getElementById('about-licence').textContent,
      libopenmpt: document.getElementById('about-libopenmpt').textContent,
      visible: document.getElementById('about-licence').getBoundingClientRect().height > 0 }));
    if (shown.licence === licence && /MIT License/.test(licence) && shown.visible) {
      ok('About shows the show\'s licence');
    } else {
      fail(`About shows as the licence: "${shown.licence.slice(0, 120)}..."`);
    }
    if (/Upstream-Name: libopenmpt/.test(shown.libopenmpt) && /OpenMPT contributors/.test(shown.libopenmpt) &&
        /Redistributions in binary form must reproduce/.test(shown.libopenmpt) &&
        !/Upstream-Name: (SDL|zlib|libpng|stb)\b/.test(shown.libopenmpt)) {
      ok('About shows libopenmpt\'s notice');
    } else {
      fail(`About shows as libopenmpt's notice: "${shown.libopenmpt.slice(0, 120)}..."`);
    }
    if (options.shots) await page.screenshot({ path: path.join(options.shots, 'about.png') });
  }
  await page.keyboard.press('Escape');
  if (await waitFor(page, 'Escape did not close About',
                    () => !document.getElementById('about').open, 5000)) {
    const state = await page.evaluate(() => window.vesk.state);
    if (state === 'ready') ok('Escape closes About and leaves the show waiting to start');
    else fail(`closing About left the page in state ${state}`);
  }
  for (const problem of problems) fail(`about: ${problem}`);
  await page.close();
}

async function testLive(browser, base) {
  const problems = [];
  const page = await newPage(browser, problems);
  await page.goto(`${base}?start=finale`);
  if (!await waitFor(page, 'the start screen never offered to start',
                     () => window.vesk.state === 'ready', 60000)) return;
  const startText = await page.$eval('#start-text', (e) => e.textContent);
  if (!/click or press a key to start/i.test(startText)) fail(`the start screen says "${startText}"`);
  if (options.shots) await page.screenshot({ path: path.join(options.shots, 'start.png') });

  await page.mouse.click(480, 360);
  if (!await waitFor(page, 'a click did not start the show',
                     () => window.vesk.state === 'playing' && window.vesk.frames > 10, 300000)) return;
  const before = await page.evaluate(() => window.vesk.frames);
  await sleep(2000);
  const after = await page.evaluate(() => window.vesk.frames);
  if (after > before) ok(`the show advances (${after - before} passes in 2 s)`);
  else fail(`the show stands still at pass ${after}`);

  if (await waitFor(page, 'no sound was made within 60 s of the start',
                    () => window.vesk.audio.blocks > 0 && window.vesk.audio.sum > 1, 60000)) {
    const audio = await page.evaluate(() => window.vesk.audio);
    ok(`the music plays (${audio.blocks} blocks, sum of magnitudes ${audio.sum.toFixed(1)})`);
  }

  // Frozen as a background tab is: the clock runs on meanwhile, the sound
  // stands still. Soon after, the music is where the picture is.
  const session = await page.target().createCDPSession();
  await session.send('Page.setWebLifecycleState', { state: 'frozen' });
  await sleep(5000);
  await session.send('Page.setWebLifecycleState', { state: 'active' });
  const blocks = await page.evaluate(() => window.vesk.audio.blocks);
  if (await waitFor(page, 'no sound after the page was frozen',
                    (b) => window.vesk.audio.blocks > b + 40, 30000, blocks)) {
    const lag = await page.evaluate(() => window.vesk.audio.lag);
    if (Math.abs(lag) < 0.5) ok(`after 5 s frozen, the music is ${lag.toFixed(3)} s from the picture`);
    else fail(`after 5 s frozen, the music is ${lag.toFixed(3)} s behind the picture`);
  }
  // The control bar follows the show again too.
  if (await waitFor(page, 'after the page was frozen, the control bar stood still', () => {
    const state = JSON.parse(Module.ccall('vesk_player_state', 'string', [], []));
    return window.vesk.player && Math.abs(window.vesk.player.frame - state.frame) <= 60;
  }, 10000)) {
    ok('after 5 s frozen, the control bar follows the show');
  }

  // The show before the finale runs unseen first.
  const deadline = Date.now() + 300000;
  let finale = false;
  while (!finale && Date.now() < deadline) {
    finale = await finaleShowing(page);
    if (!finale) await sleep(500);
  }
  if (!finale) {
    fail('the finale never showed');
    return;
  }
  ok('the finale shows');
  // Escape and Tab count only after the finale's three-second fade-in.
  await sleep(4000);
  if (options.shots) await page.screenshot({ path: path.join(options.shots, 'finale.png') });

  const taken = await page.evaluate(() => window.vesk.keysTaken);
  await page.keyboard.press('Tab');
  // Keys reach the show at its next pass; a page the browser still keeps
  // hidden after the freeze makes them at a timer's pace.
  await waitFor(page, 'the show never took Tab', (n) => window.vesk.keysTaken > n, 20000, taken);
  const tab = await page.evaluate(() => ({ taken: window.vesk.keysTaken, last: window.vesk.lastKey,
                                           focus: document.activeElement.tagName }));
  if (tab.taken === taken + 1 && tab.last === 'Tab' && tab.focus === 'BODY') {
    ok('Tab went to the show and moved no focus');
  } else {
    fail(`Tab: the show took ${tab.taken - taken} keys (last ${tab.last}), focus on ${tab.focus}`);
  }

  await page.keyboard.press('Escape');
  if (await waitFor(page, 'Escape did not end the show within 20 s',
                    () => window.vesk.state !== 'playing', 20000)) {
    const end = await page.evaluate(() => ({
      state: window.vesk.state, status: window.vesk.exitStatus,
      visible: getComputedStyle(document.getElementById('ended')).display !== 'none',
      text: document.getElementById('ended').innerText }));
    if (end.state === 'ended' && end.status === 0 && end.visible && /the show has ended/i.test(end.text) &&
        /play again/i.test(end.text)) {
      ok('Escape ended the show and the page says so, offering to play again');
    } else {
      fail(`after Escape: ${JSON.stringify(end)}`);
    }
    if (options.shots) await page.screenshot({ path: path.join(options.shots, 'ended.png') });
  }
  for (const problem of problems) fail(`live run: ${problem}`);
  await page.close();
}

// Pages that cannot show what they are asked for say so in a sentence.
async function testRefusals(browser, base, withoutProgram) {
  const cases = [
    ...['4294967296', '4294967295', '2147483648', '', '-1', '1e3', '0x10', '12.0', '216000']
      .map((frame) => ({ name: `?frame=${frame}`, url: `${base}?frame=${encodeURIComponent(frame)}`,
                         says: /whole number from 0 to 215999/ })),
    { name: 'a missing vesk.wasm', url: withoutProgram, says: /vesk\.wasm/ },
  ];
  for (const c of cases) {
    const page = await newPage(browser, []);
    await page.goto(c.url);
    if (await waitFor(page, `${c.name}: the page never said anything`,
                      () => ['problem', 'frame-shown'].includes(window.vesk.state), 60000)) {
      const said = await page.evaluate(() => ({ state: window.vesk.state, problem: window.vesk.problem }));
      if (said.state === 'problem' && c.says.test(said.problem)) ok(`${c.name}: "${said.problem}"`);
      else fail(`${c.name}: ${JSON.stringify(said)}`);
    }
    await page.close();
  }
}

const server = await serve(options.site, 0);
// The same page without its program.
const bare = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-bare-'));
for (const file of fs.readdirSync(options.site)) {
  if (file !== 'vesk.wasm') fs.copyFileSync(path.join(options.site, file), path.join(bare, file));
}
const bareServer = await serve(bare, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const chromium = await launchChromium(['--autoplay-policy=no-user-gesture-required']);
const { browser } = chromium;
// What the player's tests (controls.mjs) use of this file.
const helpers = { fail, ok, waitFor, newPage, options };
const runs = (name) => !options.only || options.only.has(name);
try {
  if (runs('refusals')) await testRefusals(browser, base, `http://127.0.0.1:${bareServer.address().port}/`);
  if (runs('frames')) await testFrames(browser, base);
  if (options.record && runs('passes')) await testWholeShow(browser, base);
  if (runs('seeks')) await testSeeks(browser, base);
  if (runs('start')) await testStartAtSeconds(browser, base);
  if (runs('about')) await testAbout(browser, base);
  if (runs('preview')) await testPreview(helpers, browser, base);
  if (runs('live')) await testLive(browser, base);
  if (runs('controls')) await testControls(helpers, browser, base);
  if (runs('touch')) await testTouch(helpers, browser, base);
} catch (error) {
  fail(`the test itself failed: ${error.stack}`);
} finally {
  await chromium.close();
  server.close();
  bareServer.close();
  fs.rmSync(bare, { recursive: true, force: true });
}
console.log(failures === 0 ? 'every browser test passed' : `${failures} browser tests failed`);
process.exit(failures === 0 ? 0 : 1);
