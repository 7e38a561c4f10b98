// What the typed-text and sent-capture browser tests share: a page of its own browser profile,
// its renderer's death and the page loaded again, a command's answers held, the Inbox's titles.
import assert from 'node:assert/strict';
import { invoke } from '../../../tools/page_host/harness.mjs';

// The page's renderer ends at once, as when its web process dies: nothing of the page runs.
export async function crash(page) {
  const cdp = await page.context().newCDPSession(page);
  const crashed = new Promise((resolve) => page.once('crash', resolve));
  cdp.send('Page.crash').catch(() => {});
  await crashed;
}

// A page of `path` in a browser profile of its own (of `session`, browserSession()), on its
// last view (the Inbox at first) or on Home.
export async function open_page(session, url, path = 'index.html', { home = false } = {}) {
  const context = await session.browser.newContext({
    viewport: { width: 1200, height: 800 },
  });
  if (!home) await context.addInitScript(() => localStorage.setItem('brindo.openAt', 'last'));
  const page = await context.newPage();
  await page.goto(new URL(path, url).href);
  await page.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
  return page;
}

// The web process dies and the window loads the page again: its session storage is kept, as
// WebKitGTK keeps it for the web view. Chromium cannot reload a crashed tab, so a new page of the
// same profile starts with the dead one's session storage, taken just before the death.
export async function die_and_load_again(page) {
  const kept = await page.evaluate(() => Object.fromEntries(Object.entries(sessionStorage)));
  const url = page.url();
  await crash(page);
  const again = await page.context().newPage();
  await again.addInitScript((entries) => {
    if (sessionStorage.getItem('brindo.kept') !== null) return;
    sessionStorage.setItem('brindo.kept', '1');
    for (const [key, value] of Object.entries(entries)) sessionStorage.setItem(key, value);
  }, kept);
  await again.goto(url);
  await again.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
  return again;
}

export const titles_in = async (page, kind) => (await invoke(page, 'view', { view: { kind } })).map((row) => row.title);

// No thought sent from the page is waiting for its answer.
const nothing_on_its_way = () => !Object.keys(localStorage).some((key) => key.startsWith('brindo.sentCapture.'));

// The Inbox's titles once every thought sent from `page` is answered, in order of title.
export async function stored_titles(page) {
  await page.waitForFunction(nothing_on_its_way);
  return (await titles_in(page, 'inbox')).sort();
}

// Holds the answers to the command `cmd` asked through `target` (a page, or a browser profile
// with all its pages) until the function it resolves to is called.
export async function hold_answers(target, cmd) {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await target.route('**/__host/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd === cmd) await held;
    return route.continue();
  });
  return release;
}

// The focused field's text and caret.
const focused = (page) =>
  page.evaluate(() => {
    const field = document.activeElement;
    return {
      value: field?.value,
      caret: [field?.selectionStart, field?.selectionEnd],
      length: field?.value?.length,
    };
  });

// `selector` has the focus, showing `text` with the caret at its end.
export async function typed_back(page, selector, text) {
  await page.waitForSelector(`${selector}:focus`);
  const now = await focused(page);
  assert.equal(now.value, text);
  assert.deepEqual(now.caret, [text.length, text.length], 'the caret stands at the end');
}
