// Page tests against the real backend: starts brindo-page-host on a fresh database and Debian's
// Chromium (headless, through playwright-core; no browser is ever downloaded), with HOME in a
// scratch folder. Shared by the page host's own test and the page's browser tests.
//
//   const host = await startPageHost();          // { url, db, folder, stop() }
//   startPageHost({ shell: true, env })           // the desktop's shell behind the page: sync,
//                                                 // updates, Claude; `env` adds variables
//   const browser = await launchChromium();      // a playwright Browser
//   const session = browserSession();            // a test file's Chromium and hosts, closed
//   await session.startHost();                   //   after its tests; session.browser
//   const page = await openPage(browser, host.url);        // waits for the shim
//   await invoke(page, 'capture', { title: 'x' });          // through the page's own API
//   await emitEvent(host, 'synced', 3);                     // a backend event to every page
//   await openedLinks(host);                                // what open_link was given
//   await saveScreenshot(page, 'name.png');                 // into BRINDO_SCREENSHOT_DIR, if set
//                                                           // ({ clip } for a part of the page)
//   await toastSeen(page, 'Imported 2');                    // a toast shown since the page opened
//   await until('the link opened', async () => ...);        // polls until truthy, as long as 60 s
//   openPage(browser, url, 'index.html', PHONE)             // the phone layout (an iPhone)
//   await touchSwipe(page, '.swipe-box', -160);              // a finger drawn sideways
//
// The host executable comes from BRINDO_PAGE_HOST (ctest sets it) or the test build's path.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export function hostExecutable() {
  return process.env.BRINDO_PAGE_HOST || join(here, '../../build/test/tools/page_host/brindo-page-host');
}

// A scratch folder removed when the process exits.
function scratch(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

export async function startPageHost({ db, shell = false, env = {}, args = [] } = {}) {
  const folder = scratch('brindo-page-host-');
  const database = db || join(folder, 'brindo.db');
  const child = spawn(hostExecutable(), ['--db', database, ...(shell ? ['--shell', ...args] : args)], {
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, HOME: folder, XDG_CONFIG_HOME: join(folder, '.config'), ...env },
  });
  const lines = createInterface({ input: child.stdout });
  const url = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`page host ended with ${code}`)));
    lines.on('line', (line) => {
      const found = /^page host: (\S+)$/.exec(line);
      if (found) resolve(found[1]);
    });
  });
  return {
    url,
    db: database,
    folder,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
      }),
  };
}

export async function launchChromium() {
  const home = scratch('brindo-chromium-');
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_CACHE_HOME: join(home, '.cache') },
  });
}

// Registers a test file's hooks: one Chromium for all its tests (`session.browser`), and every
// page host started through `session.startHost` stopped after them.
export function browserSession() {
  const hosts = [];
  const session = {
    browser: null,
    async startHost(options) {
      const host = await startPageHost(options);
      hosts.push(host);
      return host;
    },
  };
  before(async () => {
    session.browser = await launchChromium();
  });
  after(async () => {
    await session.browser?.close();
    for (const host of hosts) await host.stop();
  });
  return session;
}

// Opens `path` of the host ("index.html", "index.html#capture") once the shim is in place.
// The main window opens on its last view (the Inbox at first), not on Home, unless `home`;
// the rest of `context` may name another viewport, a user agent or clipboard permissions.
export async function openPage(browser, url, path = 'index.html', { home = false, ...context } = {}) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 }, ...context });
  if (!home) {
    await page.addInitScript(() => {
      if (localStorage.getItem('brindo.openAt') === null) localStorage.setItem('brindo.openAt', 'last');
    });
  }
  await page.addInitScript(recordToasts);
  await page.goto(new URL(path, url).href);
  await page.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
  return page;
}

// Runs in the page: keeps the text of every toast shown (window.__toastsSeen), so that a test
// finds a toast that came and went (a plain one stays 3 s) while the test was held up.
function recordToasts() {
  const seen = (window.__toastsSeen = []);
  let shown = null; // the text of the toast on screen
  const look = () => {
    const text = document.querySelector('.toast')?.textContent ?? null;
    if (text !== null && text !== shown) seen.push(text);
    shown = text;
  };
  new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
}

// Waits until a toast holding `text` has been shown on the page since it opened (it may be gone
// again). A toast that replaces one of the same text is the same element to the page: look for
// text that tells them apart.
export async function toastSeen(page, text, { timeout = 120_000 } = {}) {
  await page.waitForFunction((t) => window.__toastsSeen.some((seen) => seen.includes(t)), text, { timeout });
}

// Polls `check` every 100 ms until it gives something truthy, and gives that; fails naming `what`
// after `timeout` ms. For what the backend does in its own time (a sync run, a link opened).
export async function until(what, check, { timeout = 60_000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A page context that puts the page in its phone layout: an iPhone's user agent, size and touch.
export const PHONE = {
  viewport: { width: 390, height: 844 },
  userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148',
  hasTouch: true,
  isMobile: true,
};

// A finger drawn `dx` px sideways across the element, from three quarters of its width, in
// small steps (touch events through the browser's input, as a real touch screen sends them).
export async function touchSwipe(page, selector, dx) {
  const target = page.locator(selector);
  await target.scrollIntoViewIfNeeded();
  const box = await target.boundingBox();
  const x = box.x + box.width * 0.75;
  const y = box.y + box.height / 2;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  for (let step = 1; step <= 8; step += 1) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + (dx * step) / 8, y }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Invokes a command from inside the page, as the page does; rejects with the error text.
export async function invoke(page, cmd, args = {}) {
  const answer = await page.evaluate(
    ([c, a]) =>
      window.webkit.messageHandlers.ipc.postMessage({ cmd: c, args: a }).then(
        (ok) => ({ ok }),
        (e) => ({ err: e.message }),
      ),
    [cmd, args],
  );
  if ('err' in answer) throw new Error(answer.err);
  return answer.ok;
}

// Sends a backend event ("synced", "open-task", ...) to every page of the host.
export async function emitEvent(host, event, payload) {
  const response = await fetch(new URL('__host/emit', host.url), {
    method: 'POST',
    body: JSON.stringify({ event, payload }),
  });
  if (!response.ok) throw new Error(`emit failed: ${response.status}`);
}

// The links and files the page asked the desktop to open, in order (the host only records them).
export async function openedLinks(host) {
  const response = await fetch(new URL('__host/opened', host.url));
  return response.json();
}

// Saves the page for a person to look at, when the run names a screenshot folder.
// `clip` ({x, y, width, height}) takes a part of the page only.
export async function saveScreenshot(page, name, { fullPage = false, clip } = {}) {
  const shots = process.env.BRINDO_SCREENSHOT_DIR;
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, name), fullPage, ...(clip ? { clip } : {}) });
}
