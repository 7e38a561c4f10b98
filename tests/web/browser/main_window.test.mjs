// The page in headless Chromium against the page host and a real database: capture, ticking,
// undo and redo, search, the text size, the quick-capture window, the dark scheme and a
// failing command. One browser for all scenarios; each scenario gets a fresh page host.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, saveScreenshot, toastSeen, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();

async function fresh_page(path = 'index.html') {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url, path);
  if (path === 'index.html') await shows(page, 'Inbox');
  return { host, page };
}

const titles = (page) => page.$$eval('.task-list .task .title-ink', (nodes) => nodes.map((n) => n.textContent));
const badge = (page, label) =>
  page.$eval(
    `.side-item:has(.label:text-is("${label}"))`,
    (item) => item.querySelector('.badge:not(.alert)')?.textContent ?? '',
  );

const KINDS = { Inbox: 'inbox', Today: 'today', Logbook: 'logbook' };

// Goes to a fixed view and waits until its rows are shown.
async function go(page, label) {
  await page.click(`.side-item:has(.label:text-is("${label}"))`);
  await shows(page, label);
}

async function shows(page, label) {
  await page.waitForSelector(`.main-head h1:text-is("${label}")`);
  await page.waitForSelector(`.task-list[data-list="${KINDS[label]}"]`);
}

async function capture(page, text) {
  const count = (await titles(page)).length;
  await page.fill('.capture input', text);
  await page.press('.capture input', 'Enter');
  await page.waitForFunction((n) => document.querySelectorAll('.task-list .task').length > n, count);
}

test('capturing lands in the Inbox and on Today, with the counts and an Undo toast', async () => {
  const { page } = await fresh_page();
  assert.equal(await page.textContent('.main-head h1'), 'Inbox');
  assert.match(await page.textContent('.task-list .empty'), /Inbox/);
  await capture(page, 'Buy milk');
  assert.deepEqual(await titles(page), ['Buy milk']);
  assert.equal(await page.inputValue('.capture input'), '');
  assert.equal(await badge(page, 'Inbox'), '1');
  await toastSeen(page, '↶ Undo');

  await go(page, 'Today');
  assert.match(await page.getAttribute('.capture input', 'placeholder'), /^Add a task here\.\.\./);
  await capture(page, 'Call the dentist');
  assert.deepEqual(await titles(page), ['Call the dentist']);
  assert.equal(await page.getAttribute('.task .sun', 'class'), 'sun on');
  await page.waitForFunction(() => document.querySelector('.side-item.active .badge')?.textContent === '1');
  assert.equal(await badge(page, 'Inbox'), '1');
  await page.close();
});

test('ticking a task off shows it done at once, then the row leaves; unticking brings it back', async () => {
  const { page } = await fresh_page();
  for (const t of ['First', 'Second', 'Third']) await invoke(page, 'capture', { title: t });
  await page.reload();
  await page.waitForSelector('.task');
  await page.click('.task:has(.title-ink:text-is("Second")) .check');
  assert.match(await page.getAttribute('.task:has(.title-ink:text-is("Second"))', 'class'), /ticking/);
  await page.waitForFunction(
    () => ![...document.querySelectorAll('.title-ink')].some((n) => n.textContent === 'Second'),
  );
  assert.deepEqual(await titles(page), ['First', 'Third']);
  assert.equal(await page.textContent('.show-completed'), 'Show completed (1)');
  await page.click('.show-completed');
  await page.waitForSelector('.group-head:has-text("Completed")');
  await page.click('.task.done:has(.title-ink:text-is("Second")) .check');
  await page.waitForFunction(
    () => document.querySelectorAll('.task').length === 3 && !document.querySelector('.task.done'),
  );
  assert.deepEqual(await titles(page), ['First', 'Second', 'Third']);
  await page.close();
});

test('undo and redo from the keys and the toasts land where the change happened', async () => {
  const { page } = await fresh_page();
  await capture(page, 'Water the plants');
  await page.click('.task .star');
  await page.waitForSelector('.toast button:text-is("↶ Undo")');
  await go(page, 'Logbook');

  await page.keyboard.press('Control+z');
  await shows(page, 'Inbox');
  // The flash lasts 1.7 s: looked for as soon as the row is back, so a busy machine still sees it.
  await page.waitForSelector('.drop-wrap.flash .task .star:not(.on)');
  await toastSeen(page, 'Undid: Star "Water the plants"');

  await go(page, 'Logbook');
  await page.keyboard.press('Control+y');
  await shows(page, 'Inbox');
  await page.waitForSelector('.task .star.on');
  await page.waitForSelector('.toast-text:text-is("Redid: Star \\"Water the plants\\"")');

  await page.click('.toast button:text-is("↶ Undo")');
  await page.waitForSelector('.task .star:not(.on)');
  await page.click('.toast button:text-is("↷ Redo")');
  await page.waitForSelector('.task .star.on');
  await page.waitForSelector('.toast-text:text-is("Redid: Star \\"Water the plants\\"")');

  // A sort change is undone on the page alone, in the view where it was made.
  await page.click('.sort-btn');
  await page.click('.sort-menu button:text-is("A to Z")');
  await page.waitForSelector('.sort-btn:text-is("Sort: A to Z ▾")');
  await go(page, 'Today');
  await page.keyboard.press('Control+z');
  await shows(page, 'Inbox');
  await page.waitForSelector('.sort-btn:text-is("Sort ▾")');
  await page.keyboard.press('Control+Shift+z');
  await page.waitForSelector('.sort-btn:text-is("Sort: A to Z ▾")');

  // Ctrl+Z in a field is the field's own.
  await page.fill('.capture input', 'typed');
  await page.press('.capture input', 'Control+z');
  assert.equal(await page.textContent('.sort-btn'), 'Sort: A to Z ▾');
  await page.close();
});

test('search finds tasks; Escape empties the box and stays on the results', async () => {
  const { page } = await fresh_page();
  for (const t of ['Renew passport', 'Buy paint', 'Passport photos']) await invoke(page, 'capture', { title: t });
  await page.keyboard.press('Control+f');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'search');
  await page.keyboard.type('passport');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.main-head h1:text-is("Search: passport")');
  await page.waitForSelector('.task-list[data-list="searchpassport"]');
  assert.deepEqual((await titles(page)).sort(), ['Passport photos', 'Renew passport']);
  assert.equal(await page.$('.capture'), null);
  assert.equal(await page.$('.help-q'), null);
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#search'), '');
  assert.equal(await page.textContent('.main-head h1'), 'Search: passport');
  await page.close();
});

test('the text size is kept across a reload, and the dark scheme switches the colours', async () => {
  const { page } = await fresh_page();
  const base = await page.$eval('.main-head h1', (h) => parseFloat(getComputedStyle(h).fontSize));
  await page.keyboard.press('Control+=');
  await page.keyboard.press('Control+=');
  await page.reload();
  await page.waitForSelector('.main-head h1:not(:empty)');
  const bigger = await page.$eval('.main-head h1', (h) => parseFloat(getComputedStyle(h).fontSize));
  assert.equal(Math.round((bigger / base) * 100), 125);
  assert.equal(await page.evaluate(() => localStorage.getItem('brindo.textScale')), '1.25');
  await page.keyboard.press('Control+0');

  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(await background(), 'rgb(246, 247, 248)');
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.equal(await background(), 'rgb(23, 25, 27)');
  await page.close();
});

test("the quick-capture window captures into the main window's Inbox", async () => {
  const { host, page } = await fresh_page();
  const quick = await openPage(session.browser, host.url, 'index.html#capture');
  assert.ok(await quick.$eval('body', (b) => b.classList.contains('capture-body')));
  assert.equal(await quick.evaluate(() => document.activeElement.tagName), 'INPUT');
  await quick.setViewportSize({ width: 600, height: 64 });
  await quick.keyboard.type('  From anywhere  ');
  await saveScreenshot(quick, 'page-capture.png');
  await quick.keyboard.press('Enter');
  await quick.waitForFunction(() => document.querySelector('.quick-capture input').value === '');
  await page.waitForFunction(() =>
    [...document.querySelectorAll('.title-ink')].some((n) => n.textContent === 'From anywhere'),
  );
  assert.equal(await badge(page, 'Inbox'), '1');
  await quick.close();
  await page.close();
});

test('a failing command shows its message in the error line until clicked', async () => {
  const { page } = await fresh_page();
  await capture(page, 'Stays as it was');
  // The backend answers this one change with an error, as a busy or refusing store would.
  await page.route('**/__host/invoke', async (route) => {
    const call = JSON.parse(route.request().postData());
    if (call.cmd !== 'update_task') return route.continue();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ err: 'database is locked' }) });
  });
  await page.click('.task .star');
  await page.waitForSelector('.error');
  assert.equal(await page.textContent('.error .toast-text'), 'database is locked');
  assert.equal(await page.getAttribute('.task .star', 'class'), 'star');
  await page.click('.error');
  assert.equal(await page.$('.error'), null);
  await page.close();
});

test('a page loaded again after its web process died comes back to its view, scroll and open editor', async () => {
  const { page } = await fresh_page();
  for (let i = 1; i <= 60; i += 1) await invoke(page, 'capture', { title: `Errand ${i}` });
  await page.fill('#search', 'Errand');
  await page.press('#search', 'Enter');
  await page.waitForSelector('.task-list[data-list="searchErrand"] .task');
  await page.evaluate(() => (document.querySelector('main').scrollTop = 900));
  // A row drawn for the scrolled place, below the area's top.
  const row = await (
    await page.waitForFunction(() => {
      const main = document.querySelector('main').getBoundingClientRect();
      const wrap = [...document.querySelectorAll('.drop-wrap')].find((r) => {
        const box = r.getBoundingClientRect();
        return box.top > main.top + 100 && box.bottom < main.bottom;
      });
      return wrap?.dataset.task;
    })
  ).jsonValue();
  await page.click(`[data-task="${row}"] .task .meta, [data-task="${row}"] .task`, { position: { x: 5, y: 5 } });
  await page.waitForSelector(`.inline-edit-wrap[data-task="${row}"]`);
  const scrolled = await page.evaluate(() => document.querySelector('main').scrollTop);
  // The place is kept a quarter of a second after a scroll: wait until the kept one is this one.
  await page.waitForFunction(
    ([task, top]) => {
      const kept = JSON.parse(sessionStorage.getItem('brindo.resume') ?? 'null');
      return kept?.selected === task && kept.scroll === top;
    },
    [row, scrolled],
  );

  // A page whose web process dies ends without forgetting where it was (a page that ends as
  // pages do forgets it); the window then loads the page again.
  await page.evaluate(() => (Storage.prototype.removeItem = () => {}));
  await page.reload();
  await page.waitForSelector('.main-head h1:text-is("Search: Errand")');
  await page.waitForSelector(`.inline-edit-wrap[data-task="${row}"]`);
  await page.waitForFunction((top) => Math.abs(document.querySelector('main').scrollTop - top) < 200, scrolled);
  await page.close();
});

// Runs in the page before its scripts: counts every run of a timer's or an animation frame's
// callback (window.__callbacks).
function countCallbacks() {
  window.__callbacks = 0;
  const counted = (f) => (...args) => {
    window.__callbacks += 1;
    if (typeof f === 'function') f(...args);
  };
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
    const original = window[name].bind(window);
    window[name] = (f, ...rest) => original(counted(f), ...rest);
  }
}

test('a window left at rest after views and a search runs no timer or animation frame', async () => {
  const host = await session.startHost();
  const page = await session.browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.addInitScript(countCallbacks);
  await page.goto(new URL('index.html', host.url).href);
  await page.click('.side-item:has(.label:text-is("Inbox"))');
  await shows(page, 'Inbox');
  await capture(page, 'Call the bank');
  await go(page, 'Today');
  await go(page, 'Logbook');
  await go(page, 'Inbox');
  await page.click('#search');
  await page.keyboard.type('bank');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.task-list[data-list="searchbank"] .task');
  await page.mouse.click(700, 700);
  // Some while after its last use, two seconds pass in which nothing of the page's runs.
  await until(
    'two seconds without a timer or a frame',
    async () => {
      const before = await page.evaluate(() => window.__callbacks);
      await new Promise((resolve) => setTimeout(resolve, 2000));
      return (await page.evaluate(() => window.__callbacks)) === before;
    },
    { timeout: 90_000 },
  );
});

test("a click into the capture box while a task's editor is open closes it, and the box takes what is typed next", async () => {
  const { page } = await fresh_page();
  await capture(page, 'Read the letter');
  await page.click('.task-title:has(.title-ink:text-is("Read the letter"))');
  await page.waitForSelector('.detail-title');
  await page.click('.capture input');
  await page.waitForFunction(() => !document.querySelector('.detail'));
  await page.keyboard.type('Answer it');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() =>
    [...document.querySelectorAll('.task-list .title-ink')].some((n) => n.textContent === 'Answer it'),
  );
  assert.deepEqual((await titles(page)).sort(), ['Answer it', 'Read the letter']);
  await page.close();
});
