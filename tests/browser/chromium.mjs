// Debian's headless chromium through puppeteer-core (as browser.sh installs
// it beside the build, or VESK_BROWSER_MODULES names), with a profile of its
// own that goes when it closes.
import fs from 'node:fs';
import os from 'node:os';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const installed = path.resolve(process.env.VESK_BROWSER_MODULES || path.dirname(fileURLToPath(import.meta.url)));
const puppeteer = createRequire(path.join(installed, 'package.json'))('puppeteer-core');

// The browser, and close() for the browser and its profile. `args` come
// after the ones every run needs.
export async function launchChromium(args = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vesk-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run', ...args],
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}
