// The page's player (web/controls.js) in headless chromium, against the live
// show: its keys and its bar by pointer, Escape in full screen, a phone's
// touch screen, the link to a moment, and what a link to the page shows.
// Run by browser.mjs, which hands over its helpers as `t`.
import fs from 'node:fs';
import path from 'node:path';

// The show's own state, asked of the program itself (not of the page's copy).
const player = (page) => page.evaluate(() => JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])));
const scenesOf = (page) => page.evaluate(() => JSON.parse(Module.ccall('vesk_scenes', 'string', [], [])));

const barShown = (page) => page.evaluate(() => {
  const bar = document.getElementById('controls');
  const style = getComputedStyle(bar);
  return style.visibility === 'visible' && Number(style.opacity) > 0.5;
});

async function startLive(t, page, url, start) {
  await page.goto(url);
  if (!await t.waitFor(page, `${url}: the start screen never offered to start`,
                       () => window.vesk.state === 'ready', 60000)) return false;
  await start();
  // Live once the show's clock runs.
  return t.waitFor(page, `${url}: the show never started playing`, () => {
    if (window.vesk.state !== 'playing' || typeof Module._vesk_player_state !== 'function') return false;
    const state = JSON.parse(Module.ccall('vesk_player_state', 'string', [], []));
    window.vesk.firstPlayerFrame ??= state.frame;
    return state.frame > window.vesk.firstPlayerFrame + 10;
  }, 300000);
}

// Puts the paused show at `frame` through the program's own call.
async function seekDirectly(t, page, frame) {
  await page.evaluate((f) => Module.ccall('vesk_seek', null, ['number'], [f]), frame);
  return t.waitFor(page, `the show never reached frame ${frame}`, (f) => {
    const state = JSON.parse(Module.ccall('vesk_player_state', 'string', [], []));
    return state.frame === f && !state.seeking;
  }, 30000, frame);
}

// The page computes the show ahead in its idle time: the scenes' starts and
// the length are known once it is through.
const waitForFill = (t, page) => t.waitFor(page, 'the page never found the length of the show', () =>
  JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])).length > 0 &&
  JSON.parse(Module.ccall('vesk_scenes', 'string', [], [])).every((scene) => scene.frame >= 0), 900000);

const waitForState = (t, page, what, test, arg) => t.waitFor(page, what, (source, a) => {
  // eslint-disable-next-line no-new-func
  const check = new Function('state', 'arg', `return (${source})(state, arg);`);
  return check(JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])), a);
}, 30000, test.toString(), arg);

async function keysTaken(page) {
  return page.evaluate(() => window.vesk.keysTaken);
}

// Keys pressed while paused: each lands on the frame the player promises,
// stays paused, tells what it did, and never reaches the show.
async function testKeys(t, page) {
  const scenes = await scenesOf(page);
  const at = (name) => scenes.find((s) => s.name === name).frame;
  const finale = scenes[scenes.length - 1];
  // Seeks go no further back than the first frame the page keeps.
  await page.evaluate(() => Module.ccall('vesk_seek', null, ['number'], [0]));
  await waitForState(t, page, 'a seek to 0 never landed', (state) => !state.seeking);
  const first = (await player(page)).frame;
  const { length } = await player(page);
  const cases = [
    { keys: ['ArrowRight'], from: 3000, to: 3300, says: /\+5 s/ },
    { keys: ['ArrowLeft'], from: 3000, to: 2700, says: /\u22125 s/ },
    { keys: ['Shift', 'ArrowRight'], from: 3000, to: 3060, says: /\+1 s/ },
    { keys: ['Shift', 'ArrowLeft'], from: 3000, to: 2940, says: /\u22121 s/ },
    { keys: ['.'], from: 3000, to: 3001, says: /frame forward/i },
    { keys: [','], from: 3000, to: 2999, says: /frame back/i },
    { keys: ['ArrowLeft'], from: first + 100, to: first, says: /\u22125 s/ },
    { keys: ['ArrowRight'], from: length - 100, to: length, says: /\+5 s/ },
    { keys: ['Home'], from: 3000, to: first, says: /start/i },
    { keys: ['End'], from: 3000, to: finale.frame, says: /finale/i },
    { keys: ['PageDown'], from: at('bump') + 300, to: at('rings'), says: /rings/i },
    { keys: ['PageDown'], from: first, to: at('title'), says: /title/i },
    { keys: ['PageUp'], from: at('rings') + 300, to: at('rings'), says: /rings/i },
    { keys: ['PageUp'], from: at('rings') + 60, to: at('bump'), says: /bump/i },
    { keys: ['PageUp'], from: at('title') + 30, to: first, says: /loading/i },
  ];
  for (const c of cases) {
    const name = `${c.keys.join('+')} at frame ${c.from}`;
    if (!await seekDirectly(t, page, c.from)) continue;
    // Shift reaches the show as every modifier does, and is nothing to it.
    const taken = await keysTaken(page) + c.keys.filter((key) => key === 'Shift').length;
    await page.evaluate((to) => { window.seekTarget = to; }, c.to);
    for (const key of c.keys) await page.keyboard.down(key);
    for (const key of [...c.keys].reverse()) await page.keyboard.up(key);
    // Landed: the picture is on the canvas, and the keys that came with it
    // are taken.
    if (!await waitForState(t, page, `${name}: the show never reached frame ${c.to}`,
                            (state, to) => state.frame === to && !state.seeking, c.to)) continue;
    // The bar reads the same place.
    if (!await t.waitFor(page, `${name}: the bar never showed frame ${c.to}`,
                         (to) => window.vesk.player && window.vesk.player.frame === to, 5000, c.to)) continue;
    const after = await page.evaluate(() => ({
      paused: JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])).paused,
      taken: window.vesk.keysTaken,
      message: document.getElementById('osd').classList.contains('shown') &&
               getComputedStyle(document.getElementById('osd')).visibility === 'visible'
        ? document.getElementById('osd').innerText : '' }));
    if (!after.paused || after.taken !== taken || !c.says.test(after.message)) {
      t.fail(`${name}: paused ${after.paused}, ${after.taken - taken} keys reached the show, message "${after.message}"`);
    } else {
      t.ok(`${name} goes to frame ${c.to}, paused, saying "${after.message.replace(/\n+/g, ' | ')}"`);
    }
  }
  const times = await page.evaluate(() => { delete window.seekTarget; return window.seekTimes; });
  if (times.length) console.log(`seek latency, key to picture, paused: ${summary(times)}`);
}

// Volume and mute keys: the user's volume in steps of a tenth, held to 0..1.
async function testVolumeKeys(t, page) {
  const cases = [
    { key: 'ArrowDown', volume: 0.9, muted: false },
    { key: '-', volume: 0.8, muted: false },
    { key: 'ArrowUp', volume: 0.9, muted: false },
    { key: '+', volume: 1, muted: false },
    { key: 'ArrowUp', volume: 1, muted: false },
    { key: 'm', volume: 1, muted: true },
    { key: 'M', volume: 1, muted: false },
  ];
  const taken = await keysTaken(page);
  for (const c of cases) {
    await page.keyboard.press(c.key);
    if (await waitForState(t, page, `${c.key}: the volume never became ${c.volume}${c.muted ? ', muted' : ''}`,
                           (state, want) => Math.abs(state.volume - want.volume) < 1e-9 && state.muted === want.muted,
                           c)) {
      t.ok(`${c.key}: volume ${c.volume}${c.muted ? ', muted' : ''}`);
    }
  }
  const after = await keysTaken(page);
  if (after !== taken) t.fail(`${after - taken} volume keys reached the show`);
}

// Space and P pause and resume; a paused show stands still.
async function testPauseKeys(t, page) {
  const markShown = () => page.evaluate(() => getComputedStyle(document.getElementById('pause-mark')).display !== 'none');
  for (const [key, paused] of [[' ', true], ['p', false], ['P', true], [' ', false], [' ', true]]) {
    const before = await player(page);
    await page.keyboard.press(key);
    const label = key === ' ' ? 'Space' : key;
    if (!await waitForState(t, page, `${label} did not ${paused ? 'pause' : 'resume'} the show`,
                            (state, want) => state.paused === want, paused)) continue;
    // Paused, the show stands still under a pause mark; resumed, it moves on from there.
    const mark = await markShown();
    if (paused) {
      const at = (await player(page)).frame;
      if (mark && at - before.frame < 30) t.ok(`${label} pauses the show at frame ${at}, under a pause mark`);
      else t.fail(`${label} paused at frame ${at}, having been at ${before.frame}; pause mark ${mark}`);
    } else if (await waitForState(t, page, `${label}: the resumed show stands still`,
                                  (state, from) => state.frame > from + 30, before.frame)) {
      if (!mark && before.frame - (await player(page)).frame < 0) t.ok(`${label} resumes the show, the pause mark gone`);
      else t.fail(`${label} resumed, pause mark ${mark}`);
    }
  }
  // Held down, Space repeats; the show switches once, and stays switched.
  await page.keyboard.down(' ');
  await page.keyboard.down(' ');
  await page.keyboard.up(' ');
  const from = (await player(page)).frame;
  if (await waitForState(t, page, 'a held Space did not resume the show once',
                         (state, f) => !state.paused && state.frame > f + 30, from)) {
    t.ok('a held Space resumes the show once');
  }
  await page.keyboard.press(' ');
  await waitForState(t, page, 'Space did not pause again', (state) => state.paused);
}

// The bar by pointer: every control does what it shows.
async function testPointer(t, page, browser, base) {
  await page.mouse.move(10, 10);
  await page.mouse.move(20, 20);
  if (!await t.waitFor(page, 'a pointer move did not show the bar', () => document.body.classList.contains('controls-shown'), 5000)) return;
  const box = async (selector) => page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });

  const state = await player(page);
  // The seek bar: a click at a quarter of its width goes a quarter of the way.
  const seek = await box('#seek');
  await page.mouse.click(seek.x + seek.width / 4, seek.y + seek.height / 2);
  const quarter = state.length / 4;
  const slack = state.length / seek.width + 1;
  if (await waitForState(t, page, 'a click on the seek bar did not seek there',
                         (s, w) => Math.abs(s.frame - w.quarter) <= w.slack && s.paused, { quarter, slack })) {
    t.ok(`a click a quarter along the seek bar goes to frame ${(await player(page)).frame} of ${state.length}, still paused`);
  }

  // The scenes are marked on it and named.
  const scenes = await scenesOf(page);
  const marks = await page.$$eval('#seek-marks .mark', (list) => list.map((m) => ({ title: m.title, left: parseFloat(m.style.left) })));
  const named = scenes.slice(1).map((s) => s.name.toLowerCase());
  if (marks.length === named.length &&
      marks.every((m, i) => m.title.toLowerCase() === named[i] &&
                             Math.abs(m.left - (100 * scenes[i + 1].frame) / state.length) < 0.01)) {
    t.ok(`the seek bar marks the starts of ${marks.map((m) => m.title).join(', ')}`);
  } else {
    t.fail(`the seek bar's marks: ${JSON.stringify(marks)} for the scenes ${JSON.stringify(scenes)}`);
  }
  // Hovering names the time and the scene under the pointer.
  const tunnel = scenes.find((s) => s.name === 'tunnel');
  const next = scenes[scenes.indexOf(tunnel) + 1];
  await page.mouse.move(seek.x + (seek.width * (tunnel.frame + next.frame) / 2) / state.length, seek.y + seek.height / 2);
  const tip = await page.$eval('#seek-tip', (e) => getComputedStyle(e).visibility === 'visible' ? e.textContent : '');
  if (/tunnel/i.test(tip)) t.ok(`hovering the seek bar over the tunnel says "${tip}"`);
  else t.fail(`hovering the seek bar over the tunnel says "${tip}"`);

  // The scene list.
  const waves = scenes.find((s) => s.name === 'waves');
  await page.select('#scene', 'waves');
  if (await waitForState(t, page, 'choosing the waves in the scene list did not go there',
                         (s, f) => s.frame === f, waves.frame)) {
    t.ok('the scene list goes to the start of the waves');
  }

  // The time, as the show's clock says it.
  const clock = (frame) => `${Math.floor(frame / 3600)}:${String(Math.floor(frame / 60) % 60).padStart(2, '0')}`;
  const want = `${clock(waves.frame)} / ${clock(state.length)}`;
  if (await t.waitFor(page, `the time never read "${want}"`,
                      (w) => document.getElementById('time').textContent === w, 5000, want)) {
    t.ok(`the time reads "${want}"`);
  }

  // Volume: the slider's middle is half volume; the mute button mutes and unmutes.
  const volume = await box('#volume');
  await page.mouse.click(volume.x + volume.width / 2, volume.y + volume.height / 2);
  if (await waitForState(t, page, 'a click mid-slider did not set half volume',
                         (s) => Math.abs(s.volume - 0.5) <= 0.05 && !s.muted)) {
    t.ok(`the volume slider sets the volume (${(await player(page)).volume})`);
  }
  for (const muted of [true, false]) {
    await page.click('#mute');
    if (await waitForState(t, page, `the mute button did not ${muted ? 'mute' : 'unmute'}`,
                           (s, m) => s.muted === m, muted)) {
      t.ok(`the mute button ${muted ? 'mutes' : 'unmutes'}`);
    }
  }

  // A link to this moment, on the clipboard.
  const context = page.browserContext();
  await context.overridePermissions(new URL(base).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const frame = (await player(page)).frame;
  await page.click('#copy-link');
  const copied = await page.evaluate(() => navigator.clipboard.readText()).catch((error) => `(${error.message})`);
  const link = URL.canParse(copied) ? new URL(copied) : null;
  const seconds = Math.floor(frame / 60);
  if (link && link.searchParams.get('t') === String(seconds) && link.pathname === new URL(base).pathname &&
      !link.searchParams.has('start')) {
    t.ok(`the link to this moment is ${copied}`);
  } else {
    t.fail(`the link to frame ${frame} is "${copied}", not one with ?t=${seconds}`);
  }

  // Play and pause by its button.
  await page.click('#play-pause');
  if (await waitForState(t, page, 'the play button did not play', (s, f) => !s.paused && s.frame > f + 10, frame)) {
    t.ok('the play button plays');
  }
  await page.click('#play-pause');
  if (await waitForState(t, page, 'the pause button did not pause', (s) => s.paused)) t.ok('the pause button pauses');

  // Full screen by its button, by F and by a double-click; with a pause mark.
  const fullScreen = () => page.evaluate(() => Boolean(document.fullscreenElement));
  await page.click('#fullscreen-button');
  if (await t.waitFor(page, 'the full-screen button did not go full screen', () => Boolean(document.fullscreenElement), 5000)) {
    const mark = await page.$eval('#pause-mark', (e) => {
      const r = e.getBoundingClientRect();
      return getComputedStyle(e).display !== 'none' && r.width > 0 && r.bottom <= innerHeight && r.right <= innerWidth;
    });
    if (mark) t.ok('full screen and paused, the pause mark shows');
    else t.fail('full screen and paused, no pause mark shows');
    await page.click('#fullscreen-button');
    if (await t.waitFor(page, 'the full-screen button did not leave full screen', () => !document.fullscreenElement, 5000)) {
      t.ok('the full-screen button goes full screen and back');
    }
  }
  await page.keyboard.press('f');
  if (await t.waitFor(page, 'F did not go full screen', () => Boolean(document.fullscreenElement), 5000)) {
    await page.keyboard.press('F');
    if (await t.waitFor(page, 'F did not leave full screen', () => !document.fullscreenElement, 5000)) {
      t.ok('F goes full screen and back');
    }
  }
  await page.mouse.click(480, 300, { count: 2 });
  if (await t.waitFor(page, 'a double-click did not go full screen', () => Boolean(document.fullscreenElement), 5000)) {
    t.ok('a double-click on the picture goes full screen');
  }
  if (await fullScreen()) {
    await page.evaluate(() => document.exitFullscreen());
    await t.waitFor(page, 'the page did not leave full screen', () => !document.fullscreenElement, 5000);
  }
}

// Full screen, Escape leaves it and nothing else: the show goes on.
async function testEscapeInFullScreen(t, page) {
  await page.keyboard.press('f');
  if (!await t.waitFor(page, 'F did not go full screen', () => Boolean(document.fullscreenElement), 5000)) return;
  const taken = await keysTaken(page);
  const before = await player(page);
  await page.keyboard.press('Escape');
  if (!await t.waitFor(page, 'Escape did not leave full screen', () => !document.fullscreenElement, 5000)) return;
  if (await waitForState(t, page, 'after Escape in full screen, the show does not go on',
                         (s, f) => !s.ended && s.frame > f + 60, before.frame)) {
    const after = await page.evaluate(() => ({ state: window.vesk.state, taken: window.vesk.keysTaken }));
    if (after.state === 'playing' && after.taken === taken) t.ok('Escape in full screen leaves full screen and the show goes on');
    else t.fail(`Escape in full screen: page ${after.state}, ${after.taken - taken} keys reached the show`);
  }
}

// Seek latency as a person meets it: from the key's arrival in the page to
// the first picture of the frame sought put on the canvas.
// Paused, the picture sought is `seekTarget`; playing, the first picture 5 s
// away from where the key found the show.
function watchSeeks() {
  window.seekTimes = [];
  window.playingSeekTimes = [];
  let watch = null;
  const frame = () => JSON.parse(Module.ccall('vesk_player_state', 'string', [], [])).frame;
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Shift' || typeof Module !== 'object' || !Module._vesk_player_state) return;
    watch = { at: performance.now(), from: frame() };
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    if (watch) {
      const now = frame();
      if (window.seekTarget !== undefined ? now === window.seekTarget
                                          : window.watchJumps && Math.abs(now - watch.from) >= 240) {
        (window.seekTarget !== undefined ? window.seekTimes : window.playingSeekTimes)
          .push(performance.now() - watch.at);
        watch = null;
      }
    }
    return result;
  };
}

const summary = (times) => {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms, worst ${sorted[sorted.length - 1].toFixed(0)} ms over ${times.length} seeks`;
};

// Seeks 5 s back and forth while the show plays, each landing before the next.
async function measurePlayingSeeks(t, page) {
  await page.evaluate(() => { window.watchJumps = true; });
  for (const key of ['ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft']) {
    const before = await page.evaluate(() => window.playingSeekTimes.length);
    await page.keyboard.press(key);
    if (!await t.waitFor(page, `${key} while playing never showed a picture 5 s away`,
                         (n) => window.playingSeekTimes.length > n, 30000, before)) return;
  }
  const times = await page.evaluate(() => window.playingSeekTimes);
  console.log(`seek latency, key to picture, playing: ${summary(times)}`);
}

export async function testControls(t, browser, base) {
  const problems = [];
  const page = await t.newPage(browser, problems);
  await page.evaluateOnNewDocument(watchSeeks);
  if (!await startLive(t, page, base, () => page.mouse.click(480, 360))) return;

  // Right before the page knows the show's length goes 5 s on all the same
  // (paused, so that exactly).
  await page.keyboard.press(' ');
  await waitForState(t, page, 'Space did not pause', (state) => state.paused && !state.seeking);
  const early = await player(page);
  await page.keyboard.press('ArrowRight');
  if (await waitForState(t, page, `Right early in the show did not go from ${early.frame} to ${early.frame + 300}`,
                         (state, from) => state.frame === from + 300 && !state.seeking, early.frame)) {
    t.ok(`Right goes 5 s on${early.length === 0 ? ' before the page knows the length' : ''}`);
  }

  // End at once: the finale's start is found first (the page computes the
  // show ahead), then gone to.
  const unknown = (await scenesOf(page)).at(-1).frame < 0;
  const asked = Date.now();
  await page.keyboard.press('End');
  if (await t.waitFor(page, 'End never went to the finale', () => {
    const state = JSON.parse(Module.ccall('vesk_player_state', 'string', [], []));
    const finale = JSON.parse(Module.ccall('vesk_scenes', 'string', [], [])).at(-1).frame;
    return finale >= 0 && !state.seeking && state.frame >= finale && state.scene === 'finale';
  }, 600000)) {
    t.ok(`End goes to the finale${unknown ? `, found ${((Date.now() - asked) / 1000).toFixed(1)} s later` : ''}`);
  }
  await page.keyboard.press('Home');
  await page.keyboard.press(' ');
  if (!await waitForFill(t, page)) return;

  // The bar shows on a move and hides again while the show plays untouched.
  await page.mouse.move(400, 600);
  await page.mouse.move(420, 650);
  if (await t.waitFor(page, 'a pointer move did not show the bar', () => {
    const style = getComputedStyle(document.getElementById('controls'));
    return style.visibility === 'visible' && Number(style.opacity) === 1;
  }, 5000)) {
    if (t.options.shots) await page.screenshot({ path: path.join(t.options.shots, 'controls.png') });
    await page.mouse.move(480, 200);
    if (await t.waitFor(page, 'the bar never hid while the show played untouched', () =>
      getComputedStyle(document.getElementById('controls')).visibility === 'hidden', 15000)) {
      t.ok('the bar shows on a pointer move and hides while the show plays untouched');
    }
  }

  await testPauseKeys(t, page);
  await testKeys(t, page);
  await testVolumeKeys(t, page);
  // Shown on the pause, the bar stayed through all those keys.
  if (await barShown(page)) t.ok('paused, the bar shows and stays');
  else t.fail('paused, the bar is hidden');
  await testPointer(t, page, browser, base);
  await page.keyboard.press(' ');
  await waitForState(t, page, 'Space did not resume', (s) => !s.paused);
  await testEscapeInFullScreen(t, page);
  await measurePlayingSeeks(t, page);

  // Out of full screen Escape ends the show; played again, the bar and the
  // keys drive the new run, at the volume the user left.
  const left = Math.round(((await player(page)).volume - 0.1) * 100) / 100;
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Escape');
  if (await t.waitFor(page, 'Escape did not end the show', () => window.vesk.state === 'ended', 60000)) {
    await page.click('#again');
    if (await t.waitFor(page, 'the show never played again', () => window.vesk.state === 'playing', 60000)) {
      await page.keyboard.press('p');
      if (await waitForState(t, page, 'P did not pause the show played again',
                             (state, volume) => state.paused && Math.abs(state.volume - volume) < 1e-9, left)) {
        const bar = await page.evaluate(() => window.vesk.player.paused && document.body.classList.contains('paused'));
        if (bar) t.ok('played again, the player drives the new run at the volume left');
        else t.fail('played again, the bar does not show the pause');
      }
    }
  }
  for (const problem of problems) t.fail(`controls: ${problem}`);
  await page.close();
}

// A phone held upright: "Tap to start", a tap shows the bar, every control
// is on the screen, big enough and not covered, and answers a tap.
export async function testTouch(t, browser, base) {
  const problems = [];
  const page = await t.newPage(browser, problems);
  await page.setViewport({ width: 360, height: 640, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const started = await startLive(t, page, base, async () => {
    const text = await page.$eval('#start-text', (e) => e.textContent);
    if (text === 'Tap to start') t.ok('a touch screen says "Tap to start"');
    else t.fail(`a touch screen says "${text}"`);
    await page.touchscreen.tap(180, 320);
  });
  if (!started) return;
  // Two quick taps show the bar and hide it again; they are no double-click.
  await page.touchscreen.tap(180, 300);
  await page.touchscreen.tap(180, 300);
  const afterTwo = await page.evaluate(() => ({ full: Boolean(document.fullscreenElement),
                                                 shown: document.body.classList.contains('controls-shown') }));
  if (afterTwo.full || afterTwo.shown) t.fail(`two taps: full screen ${afterTwo.full}, bar shown ${afterTwo.shown}`);
  else t.ok('a tap shows the bar, the next hides it, and two quick taps do not go full screen');
  await page.touchscreen.tap(180, 300);
  if (!await t.waitFor(page, 'a tap did not show the bar', () =>
    getComputedStyle(document.getElementById('controls')).visibility === 'visible', 5000)) return;
  const reach = await page.evaluate(() => ['play-pause', 'seek', 'scene', 'mute', 'volume', 'copy-link', 'fullscreen-button']
    .map((id) => {
      const e = document.getElementById(id);
      const r = e.getBoundingClientRect();
      const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      return { id, inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
               big: r.width >= 24 && r.height >= 24, reached: e === top || e.contains(top) };
    }));
  const bad = reach.filter((c) => !c.inside || !c.big || !c.reached);
  if (bad.length === 0) t.ok(`at 360 x 640 every control is on the screen and can be tapped: ${reach.map((c) => c.id).join(', ')}`);
  else t.fail(`at 360 x 640: ${JSON.stringify(bad)}`);
  if (t.options.shots) await page.screenshot({ path: path.join(t.options.shots, 'controls-phone.png') });

  // Taps work them: pause, then the seek bar near its end.
  const tapOn = async (selector, fraction = 0.5) => {
    const r = await page.$eval(selector, (e) => {
      const b = e.getBoundingClientRect();
      return { x: b.x, y: b.y, width: b.width, height: b.height };
    });
    await page.touchscreen.tap(r.x + r.width * fraction, r.y + r.height / 2);
  };
  await tapOn('#play-pause');
  if (await waitForState(t, page, 'a tap on pause did not pause', (s) => s.paused)) t.ok('a tap on the pause button pauses');
  if (!await waitForFill(t, page)) return;
  const length = (await player(page)).length;
  await tapOn('#seek', 0.75);
  if (await waitForState(t, page, 'a tap on the seek bar did not seek',
                         (s, l) => Math.abs(s.frame - 0.75 * l) <= l / 50, length)) {
    t.ok('a tap three quarters along the seek bar goes there');
  }
  await tapOn('#fullscreen-button');
  if (await t.waitFor(page, 'a tap on the full-screen button did not go full screen', () => Boolean(document.fullscreenElement), 5000)) {
    t.ok('a tap on the full-screen button goes full screen');
  }
  for (const problem of problems) t.fail(`touch: ${problem}`);
  await page.close();
}

// What a link to the page shows: a description, a title and a picture of
// the show, and the show's icon, each file there.
export async function testPreview(t, browser, base) {
  const page = await t.newPage(browser, []);
  await page.goto(base);
  const head = await page.evaluate(() => {
    const meta = (key) => document.querySelector(`meta[name="${key}"], meta[property="${key}"]`)?.content ?? null;
    return {
      description: meta('description'), ogTitle: meta('og:title'), ogDescription: meta('og:description'),
      ogImage: meta('og:image'), card: meta('twitter:card'),
      icons: [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')].map((l) => l.href),
    };
  });
  const missing = Object.entries(head).filter(([, value]) => !value || value.length === 0).map(([key]) => key);
  if (missing.length) t.fail(`the page has no ${missing.join(', ')}`);
  const files = [head.ogImage, ...head.icons].filter(Boolean).map((url) => new URL(url, base));
  for (const url of files) {
    const file = path.join(t.options.site, decodeURIComponent(url.pathname));
    const bytes = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
    const png = bytes.length > 24 && bytes.subarray(1, 4).toString('latin1') === 'PNG';
    if (!png) t.fail(`${url.pathname} is not a PNG in the site`);
    else if (url.href === new URL(head.ogImage, base).href && (bytes.readUInt32BE(16) !== 640 || bytes.readUInt32BE(20) !== 480)) {
      t.fail(`the preview picture is ${bytes.readUInt32BE(16)} x ${bytes.readUInt32BE(20)}, not a 640 x 480 frame`);
    }
  }
  if (missing.length === 0) {
    t.ok(`a link to the page shows "${head.ogTitle}", ${head.ogImage}, a ${head.card} card and ${head.icons.length} icons`);
  }
  await page.close();
}
