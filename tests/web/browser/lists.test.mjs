// Dragging rows, the row menu, icons and help cards, in Chromium against the page host.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage } from '../../../tools/page_host/harness.mjs';
import { hold_answers } from './page_death.mjs';

const session = browserSession();

// A page on a fresh database holding `titles` in the Inbox, in that order.
async function inbox_with(titles) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  for (const title of titles) await invoke(page, 'capture', { title });
  await page.reload();
  await page.waitForSelector('.task-list[data-list="inbox"]');
  return page;
}

const titles = (page) => page.$$eval('.task-list .task:not(.done) .title-ink', (nodes) => nodes.map((n) => n.textContent));
const row = (title) => `.drop-wrap:has(.title-ink:text-is("${title}"))`;
const side = (label) => `.side-item:has(.label:text-is("${label}"))`;

// Drags a row to a point of the target, given as a fraction of its height.
async function drag(page, source, target, fraction = 0.5) {
  const box = await page.locator(target).boundingBox();
  await page.dragAndDrop(source, target, { targetPosition: { x: box.width / 2, y: box.height * fraction } });
}

test('a row dragged over the sidebar shows a small image beside the pointer and leaves no entry marked', async () => {
  const page = await inbox_with(['Paint the fence', 'Other']);
  await page.evaluate(() => {
    window.drag_images = [];
    const set = DataTransfer.prototype.setDragImage;
    DataTransfer.prototype.setDragImage = function (el, x, y) {
      const box = el.getBoundingClientRect();
      window.drag_images.push({ text: el.textContent, x, y, width: box.width, height: box.height });
      return set.call(this, el, x, y);
    };
  });
  const from = await page.locator(row('Paint the fence')).boundingBox();
  await page.mouse.move(from.x + 40, from.y + from.height / 2);
  await page.mouse.down();
  let box;
  for (const label of ['Inbox', 'Today', 'Starred', 'Next Actions', 'Waiting For', 'Someday/Maybe']) {
    box = await page.locator(side(label)).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
  }
  await page.mouse.move(box.x + box.width / 2 + 2, box.y + box.height / 2);
  await page.waitForFunction(() => [...document.querySelectorAll('.side-item.drop-over')].map((i) => i.textContent).join() === 'Someday/Maybe');
  await page.mouse.up();
  await page.waitForSelector(`${row('Paint the fence')}`, { state: 'detached' });

  const [image] = await page.evaluate(() => window.drag_images);
  assert.equal(image.text, 'Paint the fence');
  assert.ok(image.width <= 300 && image.height <= 60, `a small image: ${JSON.stringify(image)}`);
  // The pointer's spot is up and left of the image: the image hangs below and right of it.
  assert.ok(image.x <= -10 && image.y <= -8, `beside the pointer: ${JSON.stringify(image)}`);
  // No entry keeps a mark or a hover look after the drop; the Inbox is the active one.
  const marked = await page.$$eval('.side-item', (items) =>
    items
      .filter((item) => !item.classList.contains('active'))
      .filter((item) => item.matches('.drop-over, .drop-before, .drop-after') || getComputedStyle(item).backgroundColor !== 'rgba(0, 0, 0, 0)')
      .map((item) => item.textContent),
  );
  assert.deepEqual(marked, []);
  await page.close();
});

test('dragging reorders by the edges of a row and nests in its middle', async () => {
  const page = await inbox_with(['One', 'Two', 'Three']);
  await drag(page, row('Three'), row('One'), 0.1);
  await page.waitForFunction(() => document.querySelector('.task .title-ink')?.textContent === 'Three');
  assert.deepEqual(await titles(page), ['Three', 'One', 'Two']);

  await drag(page, row('Three'), row('Two'), 0.5);
  await page.waitForFunction(() => document.querySelectorAll('.task').length === 2);
  assert.deepEqual(await titles(page), ['One', 'Two']);
  assert.equal(await page.textContent(`${row('Two')} .meta`), '0/1 steps');
  await page.waitForSelector('.toast button:text-is("↶ Undo")');
  await page.close();
});

test('a row dropped on a sidebar list moves there; Starred stars it; Scheduled refuses it', async () => {
  const page = await inbox_with(['Call Ann', 'Buy stamps']);
  await drag(page, row('Call Ann'), side('Waiting For'));
  await page.waitForFunction(() => document.querySelectorAll('.task').length === 1);
  await page.waitForFunction(() => document.querySelector('.side-item:nth-of-type(5) .badge')?.textContent === '1');

  await drag(page, row('Buy stamps'), side('Starred'));
  await page.waitForSelector('.task .star.on');
  assert.deepEqual(await titles(page), ['Buy stamps']);

  const before = await invoke(page, 'sidebar');
  await drag(page, row('Buy stamps'), side('Scheduled'));
  assert.equal((await invoke(page, 'sidebar')).last_seq, before.last_seq);
  assert.deepEqual(await titles(page), ['Buy stamps']);
  // A later drop goes through the same queue: once it has moved the row, a change from the
  // refused drop would have been stored before it.
  await drag(page, row('Buy stamps'), side('Someday/Maybe'));
  await page.waitForFunction(() => document.querySelectorAll('.task').length === 0);
  assert.equal((await invoke(page, 'sidebar')).last_seq, before.last_seq + 1);
  await page.close();
});

// While a view's rows are on their way the list of the view left stays, marked as loading; an
// empty one must not go on showing that view's help under the new view's title.
for (const [from, open, go] of [
  ['the Inbox', { home: false }, (page) => page.click(side('Waiting For'))],
  ['Home', { home: true }, (page) => page.click('.home-card[data-key="waiting"]')],
]) {
  test(`a view opened from ${from} never shows another view's help while its rows come`, async () => {
    const host = await session.startHost();
    const page = await openPage(session.browser, host.url, 'index.html', open);
    await page.waitForSelector(open.home ? '.home-card[data-key="waiting"]' : '.empty .help-card');
    const release = await hold_answers(page, 'view');
    await go(page);
    await page.waitForSelector('.main-head h1:text-is("Waiting For")');
    await page.waitForTimeout(300);
    const shown = await page.$$eval('.help-card strong', (titles) => titles.map((t) => t.textContent));
    assert.ok(shown.every((title) => title.startsWith('Waiting For')), `help shown under Waiting For: ${shown.join(' / ')}`);
    release();
    await page.waitForSelector('.empty .help-card strong:text-is("Waiting For: things other people owe you")');
    await page.close();
  });
}

test('the row menu stays inside the window, offers the right entries and moves the task', async () => {
  const page = await inbox_with(['Plan the trip']);
  const size = page.viewportSize();
  // A right click whose pointer stands near the bottom right corner of the window.
  await page.$eval(row('Plan the trip'), (el, [x, y]) => {
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y }));
  }, [size.width - 3, size.height - 3]);
  const box = await page.locator('.menu').boundingBox();
  assert.ok(box.x + box.width <= size.width - 8 + 0.5, `right edge ${box.x + box.width}`);
  assert.ok(box.y + box.height <= size.height - 8 + 0.5, `bottom edge ${box.y + box.height}`);
  assert.ok(box.y >= 8);
  assert.equal(await page.textContent('.menu .menu-title'), 'Plan the trip');
  assert.ok(await page.isDisabled('.menu button:text-is("Inbox")'));
  assert.ok(!(await page.isDisabled('.menu button:text-is("Today")')));
  await page.click('.menu button:text-is("Someday/Maybe")');
  assert.equal(await page.$('.menu'), null);
  await page.waitForFunction(() => document.querySelectorAll('.task').length === 0);
  await page.close();
});

test('an icon is chosen for a project and set back to automatic', async () => {
  const page = await inbox_with([]);
  const id = await invoke(page, 'create_project', { title: 'Garden beds' });
  await page.reload();
  await page.click(side('Garden beds'));
  await page.waitForSelector('.main-head .title-edit[data-v="Garden beds"]');
  assert.equal(await page.textContent('.title-icon .item-icon'), '🌱');
  await page.click('.icon-btn');
  await page.click('.icon-grid button:text-is("🌸")');
  await page.waitForFunction(() => document.querySelector('.title-icon .item-icon')?.textContent === '🌸');
  assert.equal((await invoke(page, 'sidebar')).projects.find((p) => p.id === id).icon, '🌸');
  assert.equal(await page.textContent(`${side('Garden beds')} .item-icon`), '🌸');

  await page.click('.icon-btn');
  await page.click('.icon-auto');
  await page.waitForFunction(() => document.querySelector('.title-icon .item-icon')?.textContent === '🌱');
  assert.equal((await invoke(page, 'sidebar')).projects.find((p) => p.id === id).icon, null);
  await page.close();
});

test('an empty Inbox shows its help card; "?" moves it under the header', async () => {
  const page = await inbox_with([]);
  assert.equal(await page.textContent('.empty .help-card strong'), "Inbox: everything you haven't decided about yet");
  assert.match(await page.textContent('.empty .help-card p'), /\(Ctrl\+Alt\+Space works from any app\)\. Don't sort/);
  assert.equal(await page.$('.empty .help-close'), null);
  await page.click('.help-q');
  await page.waitForSelector('.main-head ~ .help-card .help-close');
  assert.equal(await page.textContent('.empty'), 'Nothing here.');
  await page.click('.help-how');
  await page.waitForSelector('.dialog.how-brindo h2:text-is("How Brindo works")');
  await page.click('.dialog button:text-is("Done")');
  assert.equal(await page.$('.dialog'), null);
  await page.click('.help-close');
  await page.waitForSelector('.empty .help-card');
  await page.close();
});
