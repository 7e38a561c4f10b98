// The task editor as a sheet in the phone layout: opened from a row, edited, closed by pulling
// its body down; phone numbers in rows and notes open the call menu's phone form.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openedLinks, openPage, PHONE, startPageHost, saveScreenshot, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();

// A finger put down at (x, y), moved `dy` lower in a few steps and lifted, as the screen sends it.
async function pull(page, x, y, dy) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, at) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: at ? [{ x, y: at }] : [] });
  await touch('touchStart', y);
  for (const step of [0.25, 0.5, 0.75, 1]) await touch('touchMove', y + dy * step);
  await touch('touchEnd');
  await cdp.detach();
}

async function until_opened(host, count) {
  await until(`${count} links opened`, async () => (await openedLinks(host)).length >= count);
  return openedLinks(host);
}

test('the phone sheet: edited, closed by a pull down; numbers open the phone call menu', async (t) => {
  const host = await startPageHost();
  t.after(() => host.stop());
  const page = await openPage(session.browser, host.url, 'index.html', PHONE);
  await page.evaluate(() => localStorage.setItem('welcome-skipped', '1'));
  const id = await invoke(page, 'capture', { title: 'Ring the plumber (202) 555-0143' });
  await page.reload();
  await page.waitForSelector('.app.phone .task-list .task');

  // The number in the row: the call menu's phone form.
  await page.tap('.task .phone-link');
  await page.waitForSelector('.call-menu .menu-title:text-is("(202) 555-0143")');
  assert.deepEqual(await page.$$eval('.call-menu button', (n) => n.map((b) => b.textContent)), [
    'Call with iPhone',
    'Call with Google Voice',
    'Copy number',
  ]);
  assert.equal(await page.$('.detail'), null, 'the call link does not open its row');
  await page.tap('.call-menu button:text-is("Call with Google Voice")');
  assert.deepEqual(await until_opened(host, 1), ['googlevoice://+12025550143']);

  // The row opens the sheet; the notes are edited there.
  await page.tap('.task .title-ink', { position: { x: 4, y: 6 } });
  await page.waitForSelector('.detail.sheet .sheet-body .detail-title');
  // The list, project and area choices show as pills with their real controls over them.
  assert.deepEqual(await page.$$eval('.sheet .pick-text', (n) => n.map((e) => e.textContent)), ['📥 Inbox', 'Project', 'Area']);
  const over = await page.$$eval('.sheet .pick', (picks) =>
    picks.map((pick) => {
      const box = pick.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
      return `${hit?.tagName.toLowerCase()} ${hit?.className}`.trim();
    }),
  );
  assert.deepEqual(over, ['select', 'button file-pick', 'select'], 'a tap on a pill reaches its control');
  await page.fill('.sheet-body .notes-inline', 'Leak under the sink. Mobile: +44 20 7946 0958');
  await page.tap('.sheet-bar', { position: { x: 16, y: 16 } });
  await page.waitForSelector('.note-links button[title="Call +44 20 7946 0958"]');
  await page.waitForFunction(() => document.querySelector('.toast'));
  const stored = await invoke(page, 'task', { id });
  assert.equal(stored.notes, 'Leak under the sink. Mobile: +44 20 7946 0958');
  assert.equal(stored.row.status, 'open', "a tap on the sheet is not taken by the check's hit area");
  await saveScreenshot(page, 'phone-editor.png');

  // A number under the notes: the phone form too, drawn over the sheet.
  await page.tap('.note-links button[title="Call +44 20 7946 0958"]');
  await page.waitForSelector('.call-menu .menu-title:text-is("+44 20 7946 0958")');
  const on_top = await page.evaluate(() => {
    const box = document.querySelector('.call-menu button').getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return !!hit?.closest('.call-menu');
  });
  assert.ok(on_top, 'the call menu lies over the sheet');
  await saveScreenshot(page, 'phone-call-menu.png');
  await page.tap('.call-menu button:text-is("Call with iPhone")');
  assert.equal((await until_opened(host, 2))[1], 'tel:+442079460958');
  await page.waitForSelector('.call-menu', { state: 'detached' });

  // A short pull leaves the sheet open; a long quick one closes it.
  const card = await page.$eval('.sheet-body .steps-card', (el) => {
    const box = el.getBoundingClientRect();
    return { x: box.left + 20, y: box.top + 10 };
  });
  await pull(page, card.x, card.y, 40);
  assert.ok(await page.$('.detail.sheet'), 'a short pull keeps the sheet');
  await pull(page, card.x, card.y, 200);
  await page.waitForSelector('.detail.sheet', { state: 'detached' });
  await page.waitForSelector('.app.phone .task-list .task');
  await page.close();
});
