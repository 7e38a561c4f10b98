// The editor's pop-overs and the row menu in Chromium against the page host, pressed as a person
// presses them: the press that closes one does nothing else (a row's check under it is not
// ticked, a title under it opens no editor), a day clicked with the reminder's time list open is
// the picked day, and the time field keeps its list open while a time is typed and closes it on
// Enter, the list never over Save. Each case runs at full speed and with the CPU slowed 6x.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, saveScreenshot, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const TITLES = ['Paint the door', 'Call the plumber', 'Fix the tap'];
const row = (title) => `.task-list .task:has(.title-ink:text-is("${title}"))`;

// Runs in the page before its script: notes every click that reaches a row's check or title
// (window.__reached) and whether a row ever showed its tick (window.__ticked).
function note_rows() {
  window.__reached = [];
  document.addEventListener('click', (event) => {
    const hit = event.target.closest?.('.check, .task-title');
    if (hit) window.__reached.push(hit.className);
  });
  window.__ticked = false;
  new MutationObserver(() => {
    if (document.querySelector('.task.ticking, .task .check.on')) window.__ticked = true;
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
}

const day_after = (days) => {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return d.toLocaleDateString('sv');
};

// A fresh host with TITLES in the Inbox, the page at `scale` with the CPU slowed `rate` times.
async function inbox(rate, { scale = 1 } = {}) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  const ids = {};
  for (const title of TITLES) ids[title] = await invoke(page, 'capture', { title });
  await page.evaluate((s) => localStorage.setItem('brindo.textScale', String(s)), scale);
  await page.addInitScript(note_rows);
  await page.reload();
  await page.waitForSelector(row(TITLES[2]));
  if (rate > 1) await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate });
  return { page, ids };
}

async function open_editor(page, title) {
  await page.click(`${row(title)} .task-title`);
  await page.waitForSelector('.detail .quickbar');
  await page.evaluate(() => document.activeElement?.blur());
  if (!(await page.$('.more-arrow.on'))) await page.click('.more-arrow');
}

// Two frames drawn after what was asked: what a click did has been drawn by then.
const drawn = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// Picks `day` in the open reminder grid, going a month on when it lies in the next one.
async function pick_day(page, day) {
  await page.waitForSelector('.popover .cal-head');
  if (!(await page.$(`.popover .cal-day[data-day="${day}"]`))) await page.click('.popover .cal-head button[title="Next month"]');
  await page.click(`.popover .cal-day[data-day="${day}"]`);
  await page.waitForSelector(`.popover .cal-day.sel[data-day="${day}"]`);
}

// The reminder's grid on `day` with its time list open.
async function time_list_open(page, day) {
  await page.click('.datebtn:has-text("Remind me")');
  await page.click('.popover button:has-text("Pick a date and time...")');
  await pick_day(page, day);
  await page.click('.popover .time-box');
  await page.waitForSelector('.popover .time-list');
}

// Whether Save is the element at its own centre (nothing covers it).
const save_uncovered = (page) =>
  page.$eval('.popover .cal-set', (el) => {
    const r = el.getBoundingClientRect();
    return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === el;
  });

// Each pop-over, opened on the last row, closed by a press on what another row shows.
const PRESSES = [
  {
    name: 'the date menu with its time list open (on a check)',
    open: (page) => time_list_open(page, day_after(1)),
    on: `${row(TITLES[0])} .check`,
    saves: true,
  },
  {
    name: 'the date menu with its time list open (on a title)',
    open: (page) => time_list_open(page, day_after(1)),
    on: `${row(TITLES[1])} .task-title`,
    saves: true,
  },
  {
    name: 'the repeat menu (on a check)',
    open: (page) => page.click('.datebtn[title="Repeat"]'),
    on: `${row(TITLES[0])} .check`,
  },
  {
    name: 'the row menu (on a title)',
    open: async (page) => {
      await page.evaluate(() => document.querySelector('.detail .x[title="Close (Esc)"]')?.click());
      await page.waitForSelector('.detail', { state: 'detached' });
      await page.click(row(TITLES[2]), { button: 'right' });
    },
    on: `${row(TITLES[1])} .task-title`,
    menu: '.menu.row-menu',
  },
  {
    name: 'the sort menu (on a check)',
    open: async (page) => {
      await page.evaluate(() => document.querySelector('.detail .x[title="Close (Esc)"]')?.click());
      await page.waitForSelector('.detail', { state: 'detached' });
      await page.click('.main-head .sort-btn');
    },
    on: `${row(TITLES[0])} .check`,
    menu: '.main-head .sort-menu',
  },
  {
    name: 'the File it in menu (on a check)',
    open: (page) => page.click('.detail .file-pick'),
    on: `${row(TITLES[0])} .check`,
    menu: '.menu.file-menu',
    editor: true,
  },
  {
    name: 'the call menu (on a title)',
    open: async (page) => {
      await page.click('.detail .notes-inline');
      await page.keyboard.type('Call +49 30 1234 5678');
      await page.click('.detail .detail-title');
      await page.click('.detail .note-links button[title^="Call"]');
    },
    on: `${row(TITLES[1])} .task-title`,
    menu: '.menu.call-menu',
    editor: true,
  },
];

for (const rate of [1, 6]) {
  const cpu = rate > 1 ? ` (CPU slowed ${rate}x)` : '';

  for (const press of PRESSES) {
    test(`a press on another row closes ${press.name} and does nothing else${cpu}`, async () => {
      const { page, ids } = await inbox(rate);
      await open_editor(page, TITLES[2]);
      await press.open(page);
      const menu = press.menu ?? '.datemenu > .popover';
      await page.waitForSelector(menu);
      await page.evaluate(() => {
        window.__reached = [];
        window.__ticked = false;
      });
      await page.click(press.on);
      await page.waitForSelector(menu, { state: 'detached' });
      await drawn(page);
      assert.deepEqual(await page.evaluate(() => window.__reached), [], 'the press reached the row');
      assert.equal(await page.evaluate(() => window.__ticked), false, 'a row was ticked');
      const editors = await page.$$eval('.detail .detail-title', (els) => els.map((el) => el.value));
      assert.deepEqual(editors, press.menu && !press.editor ? [] : [TITLES[2]], 'the editors open');
      if (press.saves) {
        const saved = await until('the reminder saved', async () => (await invoke(page, 'task', { id: ids[TITLES[2]] })).reminder_at);
        assert.match(saved, new RegExp(`^${day_after(1)}T`));
      }
      for (const title of TITLES) assert.equal((await invoke(page, 'task', { id: ids[title] })).row.status, 'open', title);
      await page.close();
    });
  }

  test(`with the time list open, a day clicked is the picked day${cpu}`, async () => {
    const { page, ids } = await inbox(rate);
    await open_editor(page, TITLES[0]);
    const [first, second] = [day_after(1), day_after(2)];
    await time_list_open(page, first);
    await pick_day(page, second);
    assert.equal(await page.$(`.popover .cal-day.sel[data-day="${first}"]`), null, 'the first day keeps its mark');
    await page.click('.main-head h1');
    await page.waitForSelector('.datemenu > .popover', { state: 'detached' });
    const saved = await until('the reminder saved', async () => (await invoke(page, 'task', { id: ids[TITLES[0]] })).reminder_at);
    assert.match(saved, new RegExp(`^${second}T`));
    await page.close();
  });

  test(`a time typed into the time field after a click replaces the shown one, on the first focus and a later one${cpu}`, async () => {
    const { page, ids } = await inbox(rate);
    await open_editor(page, TITLES[0]);
    const day = day_after(1);
    let before = null;
    // The last: the window loses the focus and gets it back while the time is typed (the field
    // blurs and focuses again, staying the page's own), which is no new focus of the field.
    for (const [typed, time, away = false] of [
      ['8pm', '20:00'],
      ['7:15', '07:15'],
      ['9pm', '21:00', true],
    ]) {
      // The first time the grid shows, then the next day the field is clicked into again.
      // The first time the menu shows and leads to the grid; once a reminder is set, the grid.
      await page.click('.datebtn:has-text("Remind")');
      const shown = await page.waitForSelector('.popover button:has-text("Pick a date and time..."), .popover .cal-head');
      if (await shown.evaluate((el) => el.matches('button'))) await shown.click();
      await pick_day(page, day);
      await page.click('.popover .time-box');
      if (away) {
        await page.keyboard.type(typed.slice(0, 1));
        await page.evaluate(() => {
          const box = document.activeElement;
          box.dispatchEvent(new FocusEvent('blur'));
          box.dispatchEvent(new FocusEvent('focus'));
        });
        await page.keyboard.type(typed.slice(1));
      } else await page.keyboard.type(typed);
      const field = await page.$eval('.popover .time-box', (el) => el.value);
      await page.keyboard.press('Enter');
      await page.waitForSelector('.popover .time-list', { state: 'detached' });
      await page.click('.popover .cal-set');
      await page.waitForSelector('.datemenu > .popover', { state: 'detached' });
      const saved = await until('the reminder saved', async () => {
        const at = (await invoke(page, 'task', { id: ids[TITLES[0]] })).reminder_at;
        return at !== before && at;
      });
      assert.equal(saved, `${day}T${time}`, `${typed}: the field showed "${field}" before Enter`);
      before = saved;
    }
    await page.close();
  });

  test(`the time field keeps its list open while typing and closes it on Enter${cpu}`, async () => {
    for (const scale of [1, 1.6]) {
      const { page, ids } = await inbox(rate, { scale });
      await open_editor(page, TITLES[0]);
      const day = day_after(1);
      await time_list_open(page, day);
      // The list is watched from the page: a list closed and opened again between two looks
      // from here would pass unseen.
      await page.evaluate(() => {
        window.__list_closed = false;
        const list = document.querySelector('.popover .time-list');
        new MutationObserver(() => {
          if (!list.isConnected) window.__list_closed = true;
        }).observe(document.querySelector('.popover'), { subtree: true, childList: true });
      });
      await page.keyboard.press('Control+A');
      await page.keyboard.type('4:15 pm', { delay: 30 });
      await page.waitForFunction(() => document.querySelector('.popover .time-box').value === '4:15 pm');
      await drawn(page);
      assert.equal(await page.evaluate(() => window.__list_closed), false, `${scale}: typing closed the list`);
      assert.ok(await save_uncovered(page), `${scale}: the list covers Save while typing`);
      if (rate === 1) await saveScreenshot(page, `popover-time-typed-${Math.round(scale * 100)}.png`);

      // Leaving the field drops text that reads as no time; the list stays open.
      await page.keyboard.type('x');
      await page.keyboard.press('Tab');
      await page.waitForFunction(() => document.querySelector('.popover .time-box').value !== '4:15 pmx');
      assert.ok(await page.$('.popover .time-list'), `${scale}: leaving the field closed the list`);

      // Enter closes the list and leaves the field; Save stores the typed time.
      await page.click('.popover .time-box');
      await page.keyboard.press('Control+A');
      await page.keyboard.type('1630', { delay: 30 });
      await page.keyboard.press('Enter');
      await page.waitForSelector('.popover .time-list', { state: 'detached' });
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('time-box')), false);
      await page.click('.popover .cal-set');
      await page.waitForSelector('.datemenu > .popover', { state: 'detached' });
      const saved = await until('the reminder saved', async () => (await invoke(page, 'task', { id: ids[TITLES[0]] })).reminder_at);
      assert.equal(saved, `${day}T16:30`, `${scale}`);
      await page.close();
    }
  });
}
