// The phone layout in Chromium with a phone's user agent, size and touch screen: the bar over a
// list, the gestures (a row swiped left is deleted and comes back with Undo, one swiped right
// goes on Today, a pull down or a swipe from the left edge goes Home) and an attachment opened
// full screen.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, PHONE, saveScreenshot } from '../../../tools/page_host/harness.mjs';

// A 2x2 picture: red, green, blue and white.
const PNG =
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAAMIM/4EAAB/uBfsL2WiLAAAAAElFTkSuQmCC';

const session = browserSession();

// A phone page on a fresh database with `titles` in the Inbox, past the welcome screen.
async function phone_inbox(titles) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url, 'index.html', PHONE);
  await page.evaluate(() => localStorage.setItem('welcome-skipped', '1'));
  for (const title of titles) await invoke(page, 'capture', { title });
  await page.reload();
  await page.waitForSelector('.app.phone .task-list[data-list="inbox"] .task');
  return page;
}

// One finger from `from` to `to` in a few moves, as real touch events.
async function touch_drag(page, from, to, moves = 8) {
  const cdp = await page.context().newCDPSession(page);
  const point = (t) => ({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(0)] });
  for (let i = 1; i <= moves; i++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(i / moves)] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

const row = (title) => `.task:has(.title-ink:text-is("${title}"))`;
const titles = (page) => page.$$eval('.task-list .task:not(.done) .title-ink', (n) => n.map((x) => x.textContent));

// A horizontal swipe of `dx` across the middle of a row.
async function swipe_row(page, title, dx) {
  const box = await page.locator(row(title)).boundingBox();
  const y = box.y + box.height / 2;
  const x = dx < 0 ? box.x + box.width / 2 + 40 : box.x + 60;
  await touch_drag(page, { x, y }, { x: x + dx, y });
}

test('the bar over a list, and the swipes on its rows', async () => {
  const page = await phone_inbox(['Call the plumber', 'Buy stamps', 'Water the plants']);
  assert.equal(await page.$$eval('.main-head', (n) => n.length), 0);
  assert.equal(await page.textContent('.phone-head .big-title-text'), 'Inbox');
  assert.equal(await page.isVisible('.phone-bar .home-btn[aria-label="Home"]'), true);
  assert.match(await page.getAttribute('.phone-bar .bar-icon[aria-label="Undo"]', 'title'), /^Undo: /);
  assert.equal(await page.isVisible('.big-title .help-q'), true);
  assert.equal(await page.$$eval('.phone-head .hint', (n) => n.length), 0);
  await saveScreenshot(page, 'phone-list.png');

  // Left, short of the mark: the row snaps back.
  await swipe_row(page, 'Buy stamps', -85);
  await page.waitForFunction(() => !document.querySelector('.swipe-back'));
  assert.deepEqual(await titles(page), ['Call the plumber', 'Buy stamps', 'Water the plants']);

  // Left past it: deleted, and back with Undo; the click after the swipe opens no editor.
  await swipe_row(page, 'Buy stamps', -160);
  await page.waitForFunction(() => document.querySelectorAll('.task-list .task').length === 2);
  assert.equal(await page.$$eval('.detail', (n) => n.length), 0);
  assert.equal(await page.getAttribute('.phone-bar .bar-icon[aria-label="Undo"]', 'title'), 'Undo: Delete "Buy stamps"');
  await page.tap('.toast button:text-is("↶ Undo")');
  await page.waitForSelector(row('Buy stamps'));
  assert.deepEqual(await titles(page), ['Call the plumber', 'Buy stamps', 'Water the plants']);

  // Right: on Today, which takes it out of the Inbox.
  await swipe_row(page, 'Call the plumber', 140);
  await page.waitForFunction(() => document.querySelectorAll('.task-list .task').length === 2);
  assert.equal(await page.$$eval('.detail', (n) => n.length), 0);
  assert.equal((await invoke(page, 'sidebar')).counts.today, 1);

  // The empty room under the list puts the caret in the capture box.
  await page.tap('.tap-to-add');
  assert.equal(await page.evaluate(() => document.activeElement?.closest('.capture') !== null), true);
  await page.evaluate(() => document.activeElement.blur());
  await page.close();
});

test('a pull down and a swipe from the left edge lead Home', async () => {
  const page = await phone_inbox(['Read the letter']);
  const box = await page.locator('.big-title').boundingBox();
  const x = box.x + 150;
  await touch_drag(page, { x, y: box.y + 10 }, { x, y: box.y + 160 }, 4);
  await page.waitForSelector('.main.main-home');

  await page.evaluate(() => localStorage.setItem('brindo.home', '0'));
  await page.reload();
  await page.waitForSelector('.app.phone .phone-head');
  // From within the edge: no row moves, and the page goes Home.
  await touch_drag(page, { x: 10, y: 400 }, { x: 130, y: 420 });
  await page.waitForSelector('.main.main-home');
  await page.close();
});

test('an attachment opens full screen: a picture as a picture, a text in a frame', async () => {
  const page = await phone_inbox(['Fix the fence']);
  const [task] = await invoke(page, 'view', { view: { kind: 'inbox' } });
  const picture = [...Buffer.from(PNG, 'base64')];
  await invoke(page, 'add_attachment_bytes', { taskId: task.id, name: 'fence.png', bytes: picture });
  await invoke(page, 'add_attachment_bytes', { taskId: task.id, name: 'sizes.txt', bytes: [...Buffer.from('2 m by 80 cm')] });

  await page.tap(row('Fix the fence'));
  await page.waitForSelector('.detail.sheet .file-chip');
  await page.tap('.file-chip button.chip:has-text("fence.png")');
  await page.waitForSelector('.viewer img');
  await page.waitForFunction(() => document.querySelector('.viewer img').naturalWidth === 2);
  assert.equal(await page.textContent('.viewer-head span'), 'fence.png');
  assert.match(await page.getAttribute('.viewer img', 'src'), /^blob:/);
  await saveScreenshot(page, 'phone-viewer.png');
  await page.tap('.viewer-head button:text-is("Done")');
  await page.waitForFunction(() => !document.querySelector('.viewer'));
  assert.equal(await page.isVisible('.detail.sheet'), true);

  await page.tap('.file-chip button.chip:has-text("sizes.txt")');
  await page.waitForSelector('.viewer iframe');
  const frame = await (await page.$('.viewer iframe')).contentFrame();
  await frame.waitForFunction(() => document.body?.textContent.includes('2 m by 80 cm'));
  await page.tap('.viewer-head button:text-is("Done")');
  await page.waitForFunction(() => !document.querySelector('.viewer'));
  await page.close();
});
