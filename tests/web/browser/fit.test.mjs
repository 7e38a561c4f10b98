// Every menu, pop-over and picker of the main window fits inside the window: at text sizes
// 100%, 125% and 160%, in a roomy window and at the window's smallest size, opened from the
// first and the last row of a full list. Each of its controls lies inside the window, is the
// element found at its own centre (nothing covers or clips it) and shows its whole text.
// Also: the reminder picker's time list, the capture window's hint and the logo.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, saveScreenshot, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();

const ROOMY = { width: 1200, height: 800 };
const SMALLEST = { width: 760, height: 500 };
const CASES = [
  { name: '100', size: ROOMY, scale: 1 },
  { name: '125', size: ROOMY, scale: 1.25 },
  { name: '160', size: ROOMY, scale: 1.6 },
  { name: 'small-100', size: SMALLEST, scale: 1 },
  { name: 'small-160', size: SMALLEST, scale: 1.6 },
];

// A host whose Inbox holds 30 tasks, with a project, an area and two contexts for the menus.
async function full_host() {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  const area = await invoke(page, 'create_area', { title: 'Home' });
  const project = await invoke(page, 'create_project', {
    title: 'Kitchen painted',
  });
  await invoke(page, 'update_project', {
    id: project,
    changes: { area_id: area },
  });
  await invoke(page, 'create_context', { name: 'calls' });
  await invoke(page, 'create_context', { name: 'errands' });
  for (let i = 1; i <= 30; i += 1) await invoke(page, 'capture', { title: `Task number ${i}`, placement: {} });
  await page.close();
  return { host, project };
}

async function open_at(host, { size, scale }, nav = { kind: 'inbox' }) {
  const page = await openPage(session.browser, host.url, 'index.html', { viewport: size });
  await page.evaluate(
    ([s, n]) => {
      localStorage.setItem('brindo.textScale', String(s));
      localStorage.setItem('brindo.nav', JSON.stringify(n));
    },
    [scale, nav],
  );
  await page.reload();
  await page.waitForSelector('.task-list .task');
  return page;
}

// What is wrong with the menu `selector`: controls outside the window, covered, clipped or with
// cut text. Each control is scrolled into view inside the menu first; the page must not scroll.
// Looked at once the page has drawn twice (a pop-over places itself as it draws).
function misfits(page, selector) {
  return page.evaluate(async (sel) => {
    for (let i = 0; i < 2; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
    const root = document.querySelector(sel);
    if (!root) return [`${sel} is not open`];
    const main = document.querySelector('.main');
    const scrolled = main ? main.scrollTop : 0;
    const bad = [];
    const inside = (r) =>
      r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
    const name = (el) =>
      `${el.tagName.toLowerCase()} "${(el.textContent || el.getAttribute('aria-label') || el.value || '').trim().slice(0, 30)}"`;
    const box = root.getBoundingClientRect();
    if (!inside(box)) bad.push(`${sel} runs out of the window: ${JSON.stringify(box)}`);
    for (const el of root.querySelectorAll('button, input, select, label, a')) {
      if (el.closest('label') && el.tagName !== 'LABEL') continue;
      el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0) continue;
      if (!inside(r)) {
        bad.push(`${name(el)} lies outside the window`);
        continue;
      }
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!hit || !(hit === el || el.contains(hit)))
        bad.push(`${name(el)} is covered by ${hit ? name(hit) : 'nothing'}`);
      if (el.tagName === 'BUTTON' && el.scrollWidth > el.clientWidth + 1) bad.push(`${name(el)} cuts its text`);
      for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
        const style = getComputedStyle(up);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const c = up.getBoundingClientRect();
        if (r.left < c.left - 0.5 || r.top < c.top - 0.5 || r.right > c.right + 0.5 || r.bottom > c.bottom + 0.5) {
          bad.push(`${name(el)} is cut off by ${up.className || up.tagName}`);
          break;
        }
      }
    }
    if (main && main.scrollTop !== scrolled) bad.push('the page scrolled to show the menu');
    return bad;
  }, selector);
}

async function fits(page, selector, what) {
  assert.deepEqual(await misfits(page, selector), [], what);
}

const row_title = (n) => `.task-list .task:has(.title-ink:text-is("Task number ${n}"))`;
// The numbers of the first and the last row of the list.
const ends = (page) =>
  page.$$eval('.task-list .task .title-ink', (titles) =>
    [titles[0], titles[titles.length - 1]].map((t) => Number(t.textContent.split(' ').pop())),
  );

// Waits until the main area has stopped scrolling (the editor scrolls itself into view).
async function settled(page) {
  await page.waitForFunction(
    () =>
      new Promise((resolve) => {
        const main = document.querySelector('.main');
        const at = main.scrollTop;
        setTimeout(() => resolve(main.scrollTop === at), 150);
      }),
  );
}

async function open_editor(page, n) {
  await page.click(`${row_title(n)} .task-title`);
  await page.waitForSelector('.detail .quickbar');
  await settled(page);
  await page.evaluate(() => document.activeElement?.blur());
  if (!(await page.$('.more-arrow.on'))) await page.click('.more-arrow');
}

async function close_popover(page) {
  await page.keyboard.press('Escape');
  await page.waitForSelector('.popover', { state: 'detached' });
}

// The editor's pickers and menus, from the row `n` (its repeat rule is set on the way).
async function editor_menus(page, n, label, shots = false) {
  await open_editor(page, n);
  await page.click('.datebtn:has-text("Add due date")');
  await fits(page, '.datemenu > .popover', `${label}: due date shortcuts`);
  await page.click('.popover button:has-text("Pick a date...")');
  await fits(page, '.datemenu > .popover', `${label}: due date grid`);
  if (shots) await saveScreenshot(page, 'fit-date-picker-last-row.png');
  await close_popover(page);

  await page.click('.datebtn:has-text("Start later")');
  await page.click('.popover button:has-text("Pick a date...")');
  await fits(page, '.datemenu > .popover', `${label}: start date grid`);
  await close_popover(page);

  await page.click('.datebtn:has-text("Remind me")');
  await page.click('.popover button:has-text("Pick a date and time...")');
  await page.click('.popover .time-box');
  await page.waitForSelector('.popover .time-list');
  await fits(page, '.datemenu > .popover', `${label}: reminder grid with its time list`);
  if (shots) await saveScreenshot(page, 'fit-reminder-picker-last-row.png');
  await close_popover(page);

  await page.click('.detail .file-pick');
  await page.waitForSelector('.menu.file-menu');
  await fits(page, '.menu.file-menu', `${label}: File it in`);
  await page.click('.detail .detail-title');
  await page.waitForSelector('.menu.file-menu', { state: 'detached' });

  await page.click('.datebtn:has-text("Repeat")');
  await page.selectOption('.repeat-pop select', 'weekly');
  await page.waitForSelector('.repeat-pop .days');
  await fits(page, '.datemenu > .popover', `${label}: repeat`);
  await close_popover(page);

  await page.click('.detail .x[title="Close (Esc)"]');
  await page.waitForSelector('.detail', { state: 'detached' });
}

test('every menu and picker fits the window at every text size, from the top and the bottom of a full list', async () => {
  for (const shape of CASES) {
    const { host, project } = await full_host();
    const page = await open_at(host, shape);
    const label = `${shape.name}%`;

    await page.click('.sidebar .gear');
    await page.waitForSelector('.settings-menu .menu-row .seg');
    await page.waitForSelector('.settings-menu .menu-row.stack .seg');
    await fits(page, '.settings-menu', `${label}: Settings menu`);
    if (shape.name === '160') await saveScreenshot(page, 'fit-settings-menu-160.png');
    await page.click('.settings-menu .menu-sync-line');
    await fits(page, '.settings-menu', `${label}: Settings menu with sync`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.settings-menu', { state: 'detached' });

    await page.click('.main-head .sort-btn');
    await fits(page, '.sort-menu', `${label}: sort menu`);
    await page.keyboard.press('Escape');

    const [first, last] = await ends(page);
    for (const n of [last, first]) {
      await page.locator(row_title(n)).scrollIntoViewIfNeeded();
      await page.click(row_title(n), { button: 'right' });
      await page.waitForSelector('.menu.row-menu');
      await fits(page, '.menu.row-menu', `${label}: row menu of row ${n}`);
      await page.keyboard.press('Escape');
      await page.waitForSelector('.menu.row-menu', { state: 'detached' });
      await editor_menus(page, n, `${label} row ${n}`, n === last && shape.name === 'small-100');
    }

    await page.evaluate((id) => localStorage.setItem('brindo.nav', JSON.stringify({ kind: 'project', id })), project);
    await page.reload();
    await page.waitForSelector('.main-head .icon-btn');
    await page.click('.main-head .icon-btn');
    await fits(page, '.icon-menu', `${label}: icon picker`);
    await page.keyboard.press('Escape');
    await page.close();
  }
});

test('the reminder before the due date, the steps sort and the call menu fit too, in a full Today', async () => {
  for (const shape of CASES) {
    // A full Today, one of whose tasks has a due date, two steps and a phone number in its notes.
    const host = await session.startHost();
    const seed = await openPage(session.browser, host.url);
    const placement = { my_day: day_after(0) };
    for (let i = 1; i <= 25; i += 1) await invoke(seed, 'capture', { title: `Task number ${i}`, placement });
    const id = await invoke(seed, 'capture', { title: 'Call the plumber', placement });
    await invoke(seed, 'update_task', { id, changes: { due: day_after(20), notes: 'Office: +44 20 7946 0958' } });
    for (const step of ['Find the number', 'Ask for Tuesday'])
      await invoke(seed, 'add_step', { taskId: id, title: step });
    await seed.close();
    const page = await open_at(host, shape, { kind: 'today' });
    const label = `${shape.name}%`;
    await page.locator(`[data-task="${id}"]`).scrollIntoViewIfNeeded();
    await page.click(`[data-task="${id}"] .task-title`);
    await page.waitForSelector('.detail .quickbar');
    await settled(page);
    await page.evaluate(() => document.activeElement?.blur());
    if (!(await page.$('.more-arrow.on'))) await page.click('.more-arrow');

    await page.click('.datebtn:has-text("Remind me")');
    await page.click('.popover button:has-text("Before due...")');
    await page.waitForSelector('.popover .before-due');
    await fits(page, '.datemenu > .popover', `${label}: before due`);
    await page.click('.popover .before-due .time-box');
    await page.waitForSelector('.popover .time-list');
    await fits(page, '.datemenu > .popover', `${label}: before due with its time list`);
    await close_popover(page);

    await page.click('.steps-head .sort-btn');
    await fits(page, '.steps-head .sort-menu', `${label}: steps sort`);
    await page.click('.steps-head .sort-btn');
    await page.waitForSelector('.steps-head .sort-menu', { state: 'detached' });

    await page.click('.note-links button[title^="Call "]');
    await page.waitForSelector('.menu.call-menu');
    await fits(page, '.menu.call-menu', `${label}: call menu`);
    await page.close();
  }
});

test('an editor opened on the last row is scrolled into view whole, or from its title when taller than the area', async () => {
  const { host } = await full_host();
  for (const at of [CASES[0], CASES[4]]) {
    const page = await open_at(host, at);
    const [, last] = await ends(page);
    await page.evaluate(() => {
      const main = document.querySelector('.main');
      main.scrollTop = main.scrollHeight;
    });
    await page.click(`${row_title(last)} .task-title`);
    await page.waitForSelector('.detail .steps-card');
    await settled(page);
    const place = await page.evaluate(() => {
      const area = document.querySelector('.main').getBoundingClientRect();
      const box = document.querySelector('.detail').getBoundingClientRect();
      const title = document.querySelector('.detail-title').getBoundingClientRect();
      return {
        taller: box.height > area.height - 16,
        whole: box.top >= area.top && box.bottom <= area.bottom,
        title_at_top: title.top >= area.top && title.top - area.top < 40,
      };
    });
    if (place.taller) assert.ok(place.title_at_top, `${at.name}: ${JSON.stringify(place)}`);
    else assert.ok(place.whole, `${at.name}: ${JSON.stringify(place)}`);
    await saveScreenshot(page, `fit-editor-last-row-${at.name}.png`);
    await page.close();
  }
});

const day_after = (days) => {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

test('the time list covers no Save: a typed time is saved, a day pressed beside the open list is picked', async () => {
  const { host } = await full_host();
  const page = await open_at(host, { size: SMALLEST, scale: 1 });
  const [, last] = await ends(page);
  const id = await page.$eval(row_title(last), (el) => el.closest('[data-task]').dataset.task);
  await open_editor(page, last);
  await page.click('.datebtn:has-text("Remind me")');
  await page.click('.popover button:has-text("Pick a date and time...")');
  const tomorrow = day_after(1);
  await page.click(`.popover .cal-day[data-day="${tomorrow}"]`);

  // The open list: a press on another day picks it.
  await page.click('.popover .time-box');
  await page.waitForSelector('.popover .time-list');
  await saveScreenshot(page, 'fit-reminder-time-list.png');
  const save = await page.$eval('.popover .cal-set', (el) => {
    const r = el.getBoundingClientRect();
    return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === el;
  });
  assert.ok(save, 'Save is not covered while the list is open');
  const other = day_after(2);
  let day = tomorrow;
  if (await page.$(`.popover .cal-day[data-day="${other}"]`)) {
    await page.click(`.popover .cal-day[data-day="${other}"]`);
    await page.waitForSelector(`.popover .cal-day.sel[data-day="${other}"]`);
    day = other;
  }

  // A typed time, then Save.
  await page.click('.popover .time-box');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('16:25');
  await page.click('.popover .cal-set');
  await page.waitForSelector('.popover', { state: 'detached' });
  await page.waitForFunction(() => document.querySelector('.datebtn.set .ico')?.textContent === '🔔');
  assert.equal((await invoke(page, 'task', { id })).reminder_at, `${day}T16:25`);
  await page.close();
});

// Picks `day` in the open reminder grid, going a month on when it lies in the next one.
async function pick_day(page, day) {
  if (!(await page.$(`.popover .cal-day[data-day="${day}"]`))) await page.click('.popover .cal-head button[title="Next month"]');
  await page.click(`.popover .cal-day[data-day="${day}"]`);
}

// Opens the time list of the reminder grid on 16:00: chosen from the list (the 33rd of its
// half hours), which closes it, then the box left and focused again.
async function time_list_on_four(page) {
  await page.click('.popover .time-box');
  await page.click('.popover .time-list button >> nth=32');
  await page.waitForSelector('.popover .time-list', { state: 'detached' });
  await page.click('.popover .cal-head');
  await page.click('.popover .time-box');
  await page.waitForSelector('.popover .time-list button.on >> nth=0');
}

test('with the time list open, a press outside the date menu or on Save saves the picked reminder', async () => {
  const { host } = await full_host();
  const page = await open_at(host, { size: ROOMY, scale: 1 });
  const [first] = await ends(page);
  const id = await page.$eval(row_title(first), (el) => el.closest('[data-task]').dataset.task);
  await open_editor(page, first);

  // Outside the whole menu: the list's heading.
  await page.click('.datebtn:has-text("Remind me")');
  await page.click('.popover button:has-text("Pick a date and time...")');
  const tomorrow = day_after(1);
  await pick_day(page, tomorrow);
  await time_list_on_four(page);
  await page.click('.main-head h1');
  await page.waitForSelector('.popover', { state: 'detached' });
  await until('the reminder is saved', async () => (await invoke(page, 'task', { id })).reminder_at);
  assert.equal((await invoke(page, 'task', { id })).reminder_at, `${tomorrow}T16:00`);

  // Save, pressed while the list is open.
  // The press outside closed the menu alone: the editor stays, and shows the reminder once it
  // has read it again (its button then opens on the grid).
  await page.waitForSelector('.detail .datebtn.set:has-text("Remind")');
  await page.click('.datebtn:has-text("Remind")');
  const later = day_after(2);
  await pick_day(page, later);
  await page.click('.popover .time-box');
  await page.waitForSelector('.popover .time-list');
  await page.click('.popover .cal-set');
  await page.waitForSelector('.popover', { state: 'detached' });
  const saved = () => invoke(page, 'task', { id }).then((task) => task.reminder_at);
  await until('the second reminder is saved', async () => (await saved()) !== `${tomorrow}T16:00`);
  assert.equal(await saved(), `${later}T16:00`);
  await page.close();
});

test('the capture window shows its whole hint at the usual and at the largest text size', async () => {
  const host = await session.startHost();
  for (const scale of [1, 1.6]) {
    const page = await openPage(session.browser, host.url, 'index.html#capture', {
      viewport: { width: 600, height: 64 },
    });
    await page.evaluate((s) => localStorage.setItem('brindo.textScale', String(s)), scale);
    await page.reload();
    await page.waitForSelector('.quick-capture input');
    const hint = await page.$eval('.quick-capture input', (input) => {
      // The placeholder's width in its own font against the field's inner width.
      const style = getComputedStyle(input, '::placeholder');
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      return {
        text: ctx.measureText(input.placeholder).width,
        room: input.clientWidth,
        size: style.fontSize,
      };
    });
    assert.ok(hint.text <= hint.room, `the hint fits at ${scale * 100}%: ${JSON.stringify(hint)}`);
    await saveScreenshot(page, `fit-capture-window-${scale * 100}.png`);
    await page.close();
  }
});

test('the brand shows the logo, light and dark', async () => {
  const host = await session.startHost();
  for (const scheme of ['light', 'dark']) {
    const page = await openPage(session.browser, host.url, 'index.html', {
      colorScheme: scheme,
    });
    await page.waitForSelector('.sidebar .brand-home img.brand-logo');
    const logo = await page.$eval('.sidebar .brand-logo', async (img) => {
      await img.decode();
      return {
        src: img.src.slice(0, 19),
        width: img.naturalWidth,
        shown: img.getBoundingClientRect().width,
      };
    });
    assert.equal(logo.src, 'data:image/svg+xml,');
    assert.ok(logo.width > 0 && logo.shown >= 20, JSON.stringify(logo));
    const clip = await page.$eval('.sidebar .brand', (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    await saveScreenshot(page, `brand-logo-${scheme}.png`, { clip });
    await page.close();
  }
});
