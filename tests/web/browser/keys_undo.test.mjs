// The row keys after a click on a row, and Ctrl+Z pressed at once after a change, while the
// page is still re-reading the list (held back here until the undo is on its way), in Chromium
// against the page host.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage } from '../../../tools/page_host/harness.mjs';

const session = browserSession();

// A page showing `list` (the Inbox, Next Actions or Starred) holding `titles`, sorted by `sort`
// if given.
async function list_with(titles, { sort = null, list = 'inbox' } = {}) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  const ids = {};
  for (const title of titles) {
    ids[title] = await invoke(page, 'capture', { title, placement: list === 'next' ? { list } : {} });
    if (list === 'starred') await invoke(page, 'update_task', { id: ids[title], changes: { important: true } });
  }
  await page.evaluate(
    ([l, s]) => {
      localStorage.setItem('brindo.nav', JSON.stringify({ kind: l }));
      if (s) localStorage.setItem(`brindo.sort.${l}`, JSON.stringify(s));
    },
    [list, sort],
  );
  await page.reload();
  await page.waitForSelector(`.task-list[data-list="${list}"] .task`);
  return { page, ids };
}
const inbox_with = (titles, sort = null) => list_with(titles, { sort });

const row = (title) => `.drop-wrap:has(.title-ink:text-is("${title}"))`;
const shown = (page) =>
  page.$$eval('.task-list .task:not(.done) .title-ink', (nodes) => nodes.map((n) => n.textContent));
const stored = async (page) => (await invoke(page, 'view', { view: { kind: 'inbox' } })).map((r) => r.title);
const today = (page) => page.evaluate(() => new Date().toLocaleDateString('sv'));

test('T after a click on a row title toggles Today; once the title is edited, T types', async () => {
  // Starred: the row stays in the list when it goes on Today.
  const { page, ids } = await list_with(['Buy milk'], { list: 'starred' });
  await page.click(`${row('Buy milk')} .task-title`);
  await page.waitForSelector('.detail .detail-title:focus');
  await page.keyboard.press('t');
  await page.waitForSelector('.detail .todaybtn.on');
  assert.equal((await invoke(page, 'task', { id: ids['Buy milk'] })).row.my_day, await today(page));
  assert.equal(await page.inputValue('.detail-title'), 'Buy milk', 'the T was not typed');
  // The change's toast names it as the header's Undo does.
  const named = await page.textContent('.toast .toast-text');
  const undo = await page.getAttribute('.main-head button:has-text("↶ Undo")', 'title');
  assert.ok(named && undo.startsWith(`Undo: ${named}`), `${named} / ${undo}`);

  // Escape closes the editor as it does from the row.
  await page.keyboard.press('Escape');
  await page.waitForSelector('.detail', { state: 'detached' });

  await page.click(`${row('Buy milk')} .task-title`);
  await page.waitForSelector('.detail .detail-title:focus');
  await page.keyboard.type('st');
  assert.equal(await page.inputValue('.detail-title'), 'Buy milkst');
  assert.ok(await page.$('.detail .todaybtn.on'), 'still on Today');
  await page.close();
});

// Holds the page's re-reads of a list (`view`, `completed`) from `hold()` until `release()`,
// and notes the commands that have answered.
async function watch_commands(page) {
  await page.evaluate(() => {
    const ipc = window.webkit.messageHandlers.ipc;
    const post = ipc.postMessage.bind(ipc);
    const w = window;
    w.__answered = [];
    w.__held = [];
    w.__holding = false;
    ipc.postMessage = (message) => {
      const answer = post(message).then((value) => {
        w.__answered.push(message.cmd);
        return value;
      });
      if (!w.__holding || !['view', 'completed'].includes(message.cmd)) return answer;
      return new Promise((resolve, reject) => w.__held.push(() => answer.then(resolve, reject)));
    };
    w.__release = () => {
      w.__holding = false;
      for (const go of w.__held.splice(0)) go();
    };
  });
  return {
    hold: () => page.evaluate(() => (window.__holding = true)),
    // Waits until `cmd` has answered and a re-read is held back.
    answered: (cmd) => page.waitForFunction((c) => window.__answered.includes(c) && window.__held.length > 0, cmd),
    release: () => page.evaluate(() => window.__release()),
  };
}

async function undo_at_once(page, watch, cmd) {
  await watch.answered(cmd);
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('Control+z');
  await watch.release();
}

test('Ctrl+Z at once after a drag in a sorted list undoes the reorder, then the sort', async () => {
  const { page } = await inbox_with(['Cherry', 'Apple', 'Banana'], {
    by: 'title',
    rev: false,
  });
  assert.deepEqual(await shown(page), ['Apple', 'Banana', 'Cherry']);
  const watch = await watch_commands(page);
  await watch.hold();
  const box = await page.locator(row('Apple')).boundingBox();
  await page.dragAndDrop(row('Banana'), row('Apple'), {
    targetPosition: { x: box.width / 2, y: box.height * 0.1 },
  });
  await undo_at_once(page, watch, 'reorder');
  await page.waitForSelector('.toast-text:text-matches("^Undid: ")');
  assert.deepEqual(await stored(page), ['Cherry', 'Apple', 'Banana'], 'the reorder is undone');
  assert.equal(await page.textContent('.main-head .sort-btn'), 'Sort ▾', 'the list stays in My order');

  await page.keyboard.press('Control+z');
  await page.waitForSelector('.main-head .sort-btn:text-is("Sort: A to Z ▾")');
  await page.waitForSelector('.toast-text:text-is("Undid: Sort")');
  await page.close();
});

test('Ctrl+Z at once after a tick and after a capture undoes that change and keeps its toast', async () => {
  const { page, ids } = await inbox_with(['Apple', 'Banana']);
  const watch = await watch_commands(page);

  await watch.hold();
  await page.click(`${row('Apple')} .check`);
  await undo_at_once(page, watch, 'complete');
  await page.waitForSelector('.toast-text:text-matches("^Undid: .*Apple")');
  assert.equal((await invoke(page, 'task', { id: ids.Apple })).row.status, 'open');
  await page.waitForFunction(() => !window.__held.length && document.querySelectorAll('.task-list .task').length === 2);
  assert.match(await page.textContent('.toast-text'), /^Undid: /, "the tick's own toast does not replace the undo's");

  await page.click('.toast .x');
  await watch.hold();
  await page.fill('.capture input', 'Cherry');
  await page.press('.capture input', 'Enter');
  await undo_at_once(page, watch, 'capture');
  await page.waitForSelector('.toast-text:text-matches("^Undid: .*Cherry")');
  assert.deepEqual(await stored(page), ['Apple', 'Banana'], 'the capture is undone');
  await page.close();
});
