// The browser benchmark: milliseconds per pass of each scene in WebAssembly
// (the page's ?passes in headless chromium) and natively (build/vesk-pass-record),
// measured by the same code (web/pass_record.h) in turns within one run, with
// the median of the rounds and the ratio browser / native.
// Usage: node passes.mjs [--site build-web/site] [--native build/vesk-pass-record] [--rounds N]
// (from the repository's root, after ./test.sh has installed puppeteer-core in
// build/browser-tests: VESK_BROWSER_MODULES=build/browser-tests node tests/browser/passes.mjs)
import { execFileSync } from 'node:child_process';
import { serve } from '../../web/serve.mjs';
import { launchChromium } from './chromium.mjs';

const options = { site: 'build-web/site', native: 'build/vesk-pass-record', rounds: 3 };
for (let i = 2; i < process.argv.length; i++) {
  const arg = process.argv[i];
  if (arg === '--site') options.site = process.argv[++i];
  else if (arg === '--native') options.native = process.argv[++i];
  else if (arg === '--rounds') options.rounds = Number(process.argv[++i]);
  else throw new Error(`unknown argument ${arg}`);
}

// The "time SCENE MS" lines of a pass record as a map.
const parse = (text) => new Map(text.split('\n').filter((line) => line.startsWith('time '))
  .map((line) => {
    const [, scene, ms] = line.split(' ');
    return [scene, Number(ms)];
  }));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const server = await serve(options.site, 0);
const chromium = await launchChromium();
const { browser } = chromium;
const native = [];
const wasm = [];
try {
  for (let round = 1; round <= options.rounds; round++) {
    native.push(parse(execFileSync(options.native, { encoding: 'utf8' })));
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/?passes`);
    await page.waitForFunction(() => ['passes-done', 'problem'].includes(window.vesk.state),
                               { timeout: 900000, polling: 500 });
    const report = await page.evaluate(() => window.vesk.passRecord);
    if (!report) throw new Error('the page did not time the passes');
    wasm.push(parse(report));
    await page.close();
    console.error(`round ${round} of ${options.rounds} done`);
  }
} finally {
  await chromium.close();
  server.close();
}

console.log(`ms per pass, median of ${options.rounds} rounds (each the mean of the fastest quarter of 121 passes)`);
console.log('scene        wasm    native   ratio');
let worst = 0;
for (const scene of native[0].keys()) {
  const w = median(wasm.map((m) => m.get(scene)));
  const n = median(native.map((m) => m.get(scene)));
  worst = Math.max(worst, w / n);
  console.log(`${scene.padEnd(10)} ${w.toFixed(3).padStart(7)} ${n.toFixed(3).padStart(8)} ${(w / n).toFixed(2).padStart(6)}x`);
}
console.log(`largest ratio ${worst.toFixed(2)}x (goal: at most 2x)`);
