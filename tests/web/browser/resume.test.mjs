// The main window after its page ended without ending as pages do (the program crashed: no
// "pagehide", no session storage left) and was opened again in a new page of the same browser
// profile: the open editor and a title typed and not yet left come back, unsaved; a page closed
// as pages close leaves nothing to come back to.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const row = (title) => `.task-list .task:has(.title-ink:text-is("${title}"))`;

// The page's renderer ends at once, as in a crash: nothing of the page runs any more.
async function crash(page) {
  const cdp = await page.context().newCDPSession(page);
  const crashed = new Promise((resolve) => page.once('crash', resolve));
  cdp.send('Page.crash').catch(() => {});
  await crashed;
}

// A page of the main window in `context` (one browser profile), on its last view.
async function open(context, url) {
  const page = await context.newPage();
  await page.addInitScript(() => localStorage.setItem('brindo.openAt', 'last'));
  await page.goto(new URL('index.html', url).href);
  await page.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
  return page;
}

async function reopen(context, url) {
  const page = await open(context, url);
  await page.waitForSelector('.task-list .task');
  return page;
}

test('after a crash the editor and a typed title come back; after a close nothing does', async () => {
  const host = await session.startHost();
  const context = await session.browser.newContext({ viewport: { width: 1200, height: 800 } });
  const page = await open(context, host.url);
  const ids = {};
  for (const title of ['Paint the door', 'Call the plumber']) ids[title] = await invoke(page, 'capture', { title });
  await page.reload();
  await page.click(`${row('Call the plumber')} .task-title`);
  const title = `.inline-edit-wrap[data-task="${ids['Call the plumber']}"] .detail-title`;
  await page.waitForSelector(`${title}:focus`);
  await page.keyboard.type(' about the tap');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('brindo.draft'))?.text?.endsWith('the tap'));
  await crash(page);

  const again = await reopen(context, host.url);
  await again.waitForSelector(`${title}:focus`);
  assert.equal(await again.inputValue(title), 'Call the plumber about the tap');
  assert.equal((await invoke(again, 'task', { id: ids['Call the plumber'] })).row.title, 'Call the plumber');

  // Closed as a person closes it, who is asked first whether to leave.
  const closed = new Promise((resolve) => again.once('close', resolve));
  await again.close({ runBeforeUnload: true });
  await closed;
  const fresh = await reopen(context, host.url);
  // The title field is left as the page closes, and its text may be saved before the page ends.
  await fresh.waitForSelector('.task-list .task .title-ink:text-matches("^Call the plumber")');
  assert.equal(await fresh.$('.detail'), null, 'a closed page opened its editor again');
  await context.close();
});
