// Home and the Scheduled calendar in Chromium against the page host: the cards edited,
// undone and dragged; a month with a busy day; the phone's Home with its Settings gear, search,
// lists and add bar, and projects swiped away from its lists and from the Projects view.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, test } from 'node:test';
import {
  browserSession, invoke, openPage, PHONE, saveScreenshot, touchSwipe, until,
} from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const stops = [];

after(async () => {
  for (const stop of stops) await stop();
});


// A fresh database; `home` opens the page as a user would, on Home; `context` may make it a
// phone; `host` options may put the desktop's shell behind the page.
async function fresh_page(home, context = {}, host_options = {}) {
  const host = await session.startHost(host_options);
  return openPage(session.browser, host.url, 'index.html', { home, ...context });
}

const card_keys = (page) => page.$$eval('.home-grid .home-card', (cards) => cards.map((c) => c.dataset.key));
const stored_cards = async (page) => JSON.parse((await invoke(page, 'sidebar')).home ?? 'null');
const pad2 = (n) => String(n).padStart(2, '0');
const day_text = (d) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

test('Home shows the standard cards; edited, a removal and an addition are undone', async () => {
  const page = await fresh_page(true);
  const garden = await invoke(page, 'create_project', { title: 'Garden' });
  await invoke(page, 'capture', { title: 'Buy seeds' });
  await invoke(page, 'capture', { title: 'Rake leaves', placement: { project_id: garden } });
  await page.reload();
  await page.waitForSelector('.home-card[data-key="inbox"] .home-count:text-is("1")');
  assert.deepEqual(await card_keys(page), [
    'inbox', 'today', 'starred', 'next', 'waiting', 'scheduled', 'someday', 'logbook', 'review',
  ]);
  assert.equal(await page.$('.side-item.active'), null);
  assert.ok(await page.$('.brand-home.on'));
  await saveScreenshot(page, 'page-home.png', { fullPage: true });

  await page.click('.home-edit[aria-label="Edit Home"]');
  assert.equal(await page.$('.home-more-head .link'), null, 'no "Standard cards" while the cards are standard');
  await page.click('.home-card[data-key="inbox"] .home-x');
  await page.waitForFunction(() => !document.querySelector('.home-card[data-key="inbox"]'));
  assert.equal((await stored_cards(page))[0], 'today');
  assert.equal(await page.getAttribute('.home-top-right button:has-text("Undo")', 'title'), 'Undo: Remove "Inbox" from Home  (Ctrl+Z)');

  await page.click('.home-more-list .chip:has-text("Garden")');
  await page.waitForSelector(`.home-card[data-key="project:${garden}"] .home-count:text-is("1")`);
  assert.equal((await stored_cards(page)).at(-1), `project:${garden}`);
  await page.waitForSelector('.home-more-head .link:text-is("Standard cards")');
  await saveScreenshot(page, 'page-home-editing.png', { fullPage: true });

  await page.click('.home-top-right button:has-text("Undo")');
  await page.waitForFunction((key) => !document.querySelector(`.home-card[data-key="${key}"]`), `project:${garden}`);
  await page.click('.home-top-right button:has-text("Undo")');
  await page.waitForSelector('.home-card[data-key="inbox"]');
  assert.equal((await card_keys(page))[0], 'inbox');
  assert.ok(await page.$('.home.editing'), 'undo keeps Home and its edit mode');

  await page.click('.home-edit[aria-label="Done"]');
  await page.click('.home-card[data-key="inbox"]');
  await page.waitForSelector('.task-list[data-list="inbox"]');
  assert.equal(await page.textContent('.main-head h1'), 'Inbox');
  await page.close();
});

test('a card dragged onto another takes its place; a short press moves nothing', async () => {
  const page = await fresh_page(true);
  await page.waitForSelector('.home-card[data-key="inbox"]');
  await page.click('.home-edit');
  const centre = async (key) => {
    const box = await page.locator(`.home-card[data-key="${key}"]`).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  const before_seq = (await invoke(page, 'sidebar')).last_seq;
  let from = await centre('inbox');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 5, from.y + 5);
  await page.mouse.up();
  assert.equal((await invoke(page, 'sidebar')).last_seq, before_seq);

  from = await centre('inbox');
  const to = await centre('starred');
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 12 });
  assert.ok(await page.$('.home-card.dragging[data-key="inbox"]'));
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector('.home-card:nth-child(3)')?.dataset.key === 'inbox');
  assert.deepEqual((await stored_cards(page)).slice(0, 4), ['today', 'starred', 'inbox', 'next']);
  assert.equal((await invoke(page, 'sidebar')).undo, 'Arrange Home');
  // One change: the short drag before this one, through the same queue, stored nothing.
  assert.equal((await invoke(page, 'sidebar')).last_seq, before_seq + 1);
  assert.equal(await page.$('.home-card.dragging'), null);
  await page.close();
});

test('the Scheduled calendar shows a busy day, a late day, and the chosen day\'s list', async () => {
  const page = await fresh_page(false);
  const now = new Date();
  const today = day_text(now);
  const yesterday = day_text(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
  for (const title of ['Pay rent', 'Call Ann', 'Buy stamps', 'Water plants', 'Book dentist']) {
    const id = await invoke(page, 'capture', { title, placement: { list: 'next' } });
    await invoke(page, 'update_task', { id, changes: { due: today, important: title === 'Call Ann' } });
  }
  const late = await invoke(page, 'capture', { title: 'Send the form', placement: { list: 'next' } });
  await invoke(page, 'update_task', { id: late, changes: { due: yesterday } });

  await page.reload();
  await page.click('.side-item:has(.label:text-is("Scheduled"))');
  await page.waitForSelector('.task-list[data-list="scheduled"] .task');
  await page.click('.view-toggle button:has-text("Calendar")');
  await page.waitForSelector('.sched-cal');
  assert.equal(await page.evaluate(() => localStorage.getItem('brindo.schedView')), 'calendar');
  assert.equal(await page.$('.sort-ctl'), null);

  const cell = `.sched-cal-cell[data-day="${today}"]`;
  assert.equal(await page.getAttribute(cell, 'class'), 'sched-cal-cell today sel');
  assert.equal(await page.locator(`${cell} .sched-cal-task`).count(), 3);
  assert.equal(await page.textContent(`${cell} .sched-cal-more`), '+2 more');
  assert.ok((await page.$$eval(`${cell} .sched-cal-task`, (b) => b.map((x) => x.textContent))).includes('★ Call Ann'));
  assert.equal(await page.locator('.task-list .task').count(), 5);
  assert.match(await page.textContent('.sched-day-head'), /\(today\)$/);
  await saveScreenshot(page, 'page-calendar.png', { fullPage: true });

  if (yesterday.slice(0, 7) !== today.slice(0, 7)) await page.click('.sched-cal-head button[aria-label="Previous month"]');
  const late_cell = `.sched-cal-cell[data-day="${yesterday}"]`;
  assert.match(await page.getAttribute(late_cell, 'class'), /\blate\b/);
  await page.click(late_cell);
  await page.waitForFunction(() => document.querySelectorAll('.task-list .task').length === 1);
  assert.equal(await page.textContent('.task-list .title-ink'), 'Send the form');
  assert.doesNotMatch(await page.textContent('.sched-day-head'), /today/);

  await page.click('.sched-cal-head button[aria-label="Next month"]');
  await page.click('.sched-cal-head button[aria-label="Next month"]');
  assert.equal(await page.$(cell), null);
  await page.click('.sched-cal-today');
  await page.waitForSelector(`${cell}.sel`);
  await page.waitForFunction(() => document.querySelectorAll('.task-list .task').length === 5);

  await page.reload();
  await page.waitForSelector('.sched-cal');
  await page.click('.view-toggle button:has-text("List")');
  await page.waitForFunction(() => document.querySelectorAll('.task-list .task').length === 6);
  assert.equal(await page.$('.sched-cal'), null);
  await page.close();
});

const project_names = (page, scope) =>
  page.$$eval(`${scope} .label, ${scope} .project-row .title`, (nodes) => nodes.map((n) => n.textContent));
const HOME_PROJECTS = '.home-lists .side-group[data-kind="project"]';

// A sync server that fails every request.
async function broken_sync_server() {
  const server = createServer((req, res) => {
    res.writeHead(500);
    res.end('out of order');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  stops.push(() => new Promise((resolve) => server.close(resolve)));
  return `http://127.0.0.1:${server.address().port}`;
}

test('the phone Home: Settings from the gear, search, a list opened, the add bar, swipes undone', async () => {
  // Sync is on but its server fails: the gear carries the sync-problem dot.
  const env = { BRINDO_SYNC_URL: await broken_sync_server() };
  const page = await fresh_page(true, PHONE, { shell: true, env });
  await invoke(page, 'sync_enable');
  await until('the failed sync run', async () => (await invoke(page, 'sync_info')).error);
  const garden = await invoke(page, 'create_project', { title: 'Garden' });
  await invoke(page, 'create_project', { title: 'Kitchen' });
  await invoke(page, 'create_area', { title: 'Health' });
  await invoke(page, 'capture', { title: 'Rake leaves', placement: { project_id: garden } });
  await page.reload();

  await page.waitForSelector(`${HOME_PROJECTS} .side-item:has-text("Garden")`);
  assert.equal(await page.isVisible('.sidebar'), false);
  assert.equal(await page.$$eval('.side-group', (groups) => groups.length), 3, 'the groups only once, on Home');
  assert.equal(await page.textContent('.home-brand'), 'Brindo');
  assert.match(await page.getAttribute('.home-brand img.brand-logo', 'src'), /^data:image\/svg\+xml,/);
  assert.match(await page.getAttribute('.home-top-right .gear .sync-dot', 'title'), /^Sync problem: /);
  assert.ok(await page.$('.home-top-right .home-edit[aria-label="Edit Home"]'));
  assert.equal(await page.$('.home-foot'), null, 'no way Home from Home');
  assert.equal(await page.getAttribute('.home-add input', 'placeholder'), 'New task for the Inbox');
  await saveScreenshot(page, 'phone-home.png');
  await page.$eval('.main', (main) => main.scrollTo(0, main.scrollHeight));
  await saveScreenshot(page, 'phone-home-lists.png');

  // Settings opens from Home's gear with its phone title bar, and "Done" closes it.
  await page.click('.home-top-right .gear[aria-label="Settings"]');
  await page.waitForSelector('.settings-menu .settings-head button:text-is("Done")');
  assert.match(await page.textContent('.settings-head'), /^Settings/);
  await saveScreenshot(page, 'phone-home-settings.png');
  await page.click('.settings-head button:text-is("Done")');
  await page.waitForFunction(() => !document.querySelector('.settings-menu'));

  // The "+" opens the add bar with its field focused; the task goes to the Inbox.
  assert.equal(await page.$('.home-add.on'), null);
  await page.click('.home-fab[aria-label="New task"]');
  await page.waitForSelector('.home-add.on input:focus');
  await page.keyboard.type('Buy stamps');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.toast-text:text-is("Added to the Inbox: Buy stamps")');
  await page.waitForSelector('.home-card[data-key="inbox"] .home-count:text-is("1")');
  await page.click('.toast .x');

  // Search from Home, then back by the button at the foot of the view.
  await page.fill('.home-search', 'rake');
  await page.press('.home-search', 'Enter');
  await page.waitForSelector('.task-list .task:has-text("Rake leaves")');
  await page.click('.home-foot');
  await page.waitForSelector('.home-lists');

  // A list opened from Home's lists; a tap under it goes to its capture box.
  await page.click(`${HOME_PROJECTS} .side-item:has-text("Garden")`);
  await page.waitForSelector('.task-list .task:has-text("Rake leaves")');
  await page.click('.tap-to-add');
  await page.waitForSelector('.capture input:focus');
  await page.click('.home-foot');

  // A short swipe snaps back; a long one deletes the project, and Undo brings it back.
  const kitchen = `${HOME_PROJECTS} .swipe-box:has-text("Kitchen")`;
  await page.waitForSelector(kitchen);
  await touchSwipe(page, kitchen, -60);
  assert.deepEqual(await project_names(page, HOME_PROJECTS), ['Garden', 'Kitchen']);
  await touchSwipe(page, kitchen, -160);
  await page.waitForSelector(kitchen, { state: 'detached' });
  assert.deepEqual(await project_names(page, HOME_PROJECTS), ['Garden']);
  assert.equal((await invoke(page, 'sidebar')).undo, 'Delete "Kitchen"');
  assert.ok(await page.$('.home-lists'), 'Home stays');
  await page.click('.toast button:has-text("Undo")');
  await page.waitForSelector(kitchen);

  // The Projects view: a row swiped away and undone.
  await page.click(`${HOME_PROJECTS} .group-open`);
  await page.waitForSelector('.projects-view .project-row:has-text("Kitchen")');
  await saveScreenshot(page, 'phone-projects.png');
  const row = '.projects-view .swipe-box:has-text("Garden")';
  await touchSwipe(page, row, -160);
  await page.waitForSelector(row, { state: 'detached' });
  assert.deepEqual(await project_names(page, '.projects-view'), ['Kitchen']);
  await page.click('.toast button:has-text("Undo")');
  await page.waitForSelector(row);
  assert.ok(await page.$('.projects-view'), 'undo keeps the Projects view');

  // The Scheduled view's switch shows its symbols alone.
  await page.click('.home-foot');
  await page.click('.home-card[data-key="scheduled"]');
  await page.waitForSelector('.view-toggle');
  assert.deepEqual(await page.$$eval('.view-toggle button', (b) => b.map((n) => n.textContent)), ['☰', '📅']);
  await page.close();
});
