// The text size reaches every control: at 100% and at 160% each control of a row, the header,
// the sidebar, the editor with its drop-downs and the capture window is at least as tall as its
// text's line, grows as that line grows, and shows its whole text (fields and hints included);
// checks, check boxes and the header's icons keep their sizes. Screenshots of each, light and
// dark, at both sizes, with every part of a row, the sidebar, the editor and the capture window
// inside its box.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, saveScreenshot } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const SCALES = [1, 1.6];
// What keeps its size at every text size: checks, check boxes, the header's icons (the Home
// button its width: it is as tall as the header's other buttons).
const FIXED = '.check, input[type=checkbox], .home-link, .title-icon, .icon-btn';
const FIXED_WIDTH_ONLY = '.home-link';
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

// A host with a project whose view holds a task with many chips (context, due, reminder, repeat,
// steps, notes) and a plain one; the pages open on that project.
async function filled_host() {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  const area = await invoke(page, 'create_area', { title: 'Home' });
  const project = await invoke(page, 'create_project', { title: 'Kitchen painted' });
  await invoke(page, 'update_project', { id: project, changes: { area_id: area } });
  const calls = await invoke(page, 'create_context', { name: 'calls' });
  await invoke(page, 'create_context', { name: 'errands' });
  const id = await invoke(page, 'capture', { title: 'Call the painter about the colours', placement: { list: 'next' } });
  await invoke(page, 'update_task', { id, changes: { project_id: project } });
  await invoke(page, 'update_task', { id, changes: { due: today() } });
  await invoke(page, 'update_task', { id, changes: { reminder_at: `${today()}T18:30` } });
  await invoke(page, 'update_task', { id, changes: { recurrence: JSON.stringify({ kind: 'weekly', interval: 1, daysOfWeek: ['monday'] }) } });
  await invoke(page, 'update_task', { id, changes: { notes: 'Ask for the sample cards' } });
  await invoke(page, 'update_task', { id, changes: { important: true } });
  await invoke(page, 'set_context', { taskId: id, contextId: calls, on: true });
  await invoke(page, 'add_step', { taskId: id, title: 'Find the number' });
  await invoke(page, 'capture', { title: 'Buy brushes', placement: { project_id: project } });
  await page.close();
  return { host, project };
}

async function open_at({ host, project }, scale, { path = 'index.html', viewport = { width: 1200, height: 900 }, colorScheme = 'light' } = {}) {
  const page = await openPage(session.browser, host.url, path, { viewport, colorScheme });
  await page.evaluate(([s, id]) => {
    localStorage.setItem('brindo.textScale', String(s));
    localStorage.setItem('brindo.nav', JSON.stringify({ kind: 'project', id }));
  }, [scale, project]);
  await page.reload();
  return page;
}

// Every shown control inside the elements of `selector`: its height, the height of one line of
// its own text, and what it cuts (content box lower than the line, text wider than the box, a
// placeholder wider than the field, an icon wider than its box).
function controls(page, selector) {
  return page.evaluate(([sel, fixed, width_only]) => {
    const probe = document.createElement('span');
    probe.textContent = 'Hg';
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.style.whiteSpace = 'pre';
    document.body.append(probe);
    const line_of = (style) => {
      probe.style.font = style.font;
      probe.style.lineHeight = style.lineHeight;
      const h = probe.getBoundingClientRect().height;
      return style.lineHeight === 'normal' ? h : Math.max(h, parseFloat(style.lineHeight));
    };
    const text_width = (style, text) => {
      probe.style.font = style.font;
      probe.style.letterSpacing = style.letterSpacing;
      probe.textContent = text;
      const width = probe.getBoundingClientRect().width;
      probe.textContent = 'Hg';
      return width;
    };
    const found = [];
    const seen = new Map();
    const wanted =
      'button, input:not([type=checkbox]):not([type=file]), select, textarea, .chip, .check, .badge, .icon, .ico, .sub-ico, .qc-ico, .title-icon, .star, .sun, input[type=checkbox]';
    for (const root of document.querySelectorAll(sel)) {
      for (const el of root.querySelectorAll(wanted)) {
        const box = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        if (box.width === 0 || box.height === 0 || style.visibility === 'hidden') continue;
        const name = `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} "${(el.getAttribute('aria-label') || el.title || el.placeholder || el.value || el.textContent || '').trim().slice(0, 24)}"`;
        const n = (seen.get(name) ?? 0) + 1;
        seen.set(name, n);
        const key = `${name} #${n}`;
        const is_field = ['INPUT', 'SELECT', 'TEXTAREA'].includes(el.tagName) && el.type !== 'checkbox';
        // A field shows its text in its content box, clipped: its line is that of its font. Any
        // other control lets its text spill rather than cut it: its line is its line height.
        const size = parseFloat(style.fontSize);
        const line = is_field ? line_of(style) : style.lineHeight === 'normal' ? size : parseFloat(style.lineHeight);
        const cuts = [];
        const pad = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
        const border = parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
        const content = box.height - pad - border;
        if (is_field && content < line - 1) cuts.push(`its content box (${content.toFixed(1)}) is lower than its line (${line.toFixed(1)})`);
        const texted = is_field || el.textContent.trim() !== '';
        if (texted && box.height < line - 0.5 && el.type !== 'checkbox') cuts.push(`it (${box.height.toFixed(1)}) is lower than its line (${line.toFixed(1)})`);
        if (style.overflow !== 'visible' && !is_field) {
          if (el.scrollHeight > el.clientHeight + 1) cuts.push('it cuts the foot of its text');
          if (el.scrollWidth > el.clientWidth + 1 && style.textOverflow !== 'ellipsis') cuts.push('it cuts its text');
        }
        if (el.tagName === 'INPUT' && el.placeholder && !el.value) {
          const hint = getComputedStyle(el, '::placeholder');
          const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          const width = text_width(hint, el.placeholder);
          if (width > room + 1) cuts.push(`its hint (${width.toFixed(0)}) is wider than the field (${room.toFixed(0)})`);
        }
        // The chosen entry beside the drop-down's arrow (about 16 px); a project's name may be
        // longer than any room and ends where its drop-down does.
        if (el.tagName === 'SELECT' && el.selectedIndex >= 0 && el.title !== 'Project') {
          const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 16;
          const width = text_width(style, el.options[el.selectedIndex].textContent);
          if (width > room + 1) cuts.push(`its chosen entry (${width.toFixed(0)}) is wider than its room (${room.toFixed(0)})`);
        }
        if (el.tagName === 'SPAN' && el.children.length === 0 && el.textContent.trim()) {
          const range = document.createRange();
          range.selectNodeContents(el);
          const inner = range.getBoundingClientRect();
          if (inner.width > box.width + 1) cuts.push(`its text (${inner.width.toFixed(1)}) is wider than its box (${box.width.toFixed(1)})`);
        }
        found.push({ key, width: box.width, height: box.height, line, frame: pad + border, cuts, fixed: el.matches(fixed), width_only: el.matches(width_only) });
      }
    }
    probe.remove();
    return found;
  }, [selector, FIXED, FIXED_WIDTH_ONLY]);
}

// Checks the controls of `selector` at each scale and that they grow with the text between the
// two, apart from those that keep their sizes; `open(page)` shows them on a fresh page.
async function check_region(host, label, selector, open, options = {}) {
  const at = {};
  for (const scale of SCALES) {
    const page = await open_at(host, scale, options);
    await open(page);
    const found = await controls(page, selector);
    assert.ok(found.length > 0, `${label} at ${scale * 100}%: no controls found`);
    for (const c of found) assert.deepEqual(c.cuts, [], `${label} at ${scale * 100}%: ${c.key}`);
    at[scale] = new Map(found.map((c) => [c.key, c]));
    await page.close();
  }
  const [small, large] = SCALES.map((s) => at[s]);
  const flat = [];
  const resized = [];
  for (const [key, c] of small) {
    const big = large.get(key);
    if (!big) continue;
    if (c.fixed) {
      if (Math.abs(big.width - c.width) > 0.5 || (!c.width_only && Math.abs(big.height - c.height) > 0.5))
        resized.push(`${key}: ${c.width.toFixed(1)} x ${c.height.toFixed(1)} -> ${big.width.toFixed(1)} x ${big.height.toFixed(1)} px`);
    } else if (big.line < c.line * 1.3) flat.push(`${key}: its text stays ${c.line.toFixed(1)} -> ${big.line.toFixed(1)} px`);
    // A control stretched beyond its text at 100% (a header button as tall as its row) may
    // grow less, as long as it still holds its line within its own padding and border.
    else if (big.height - c.height < 0.9 * (big.line - c.line) - 0.5 && big.height < big.line + big.frame - 0.5)
      flat.push(`${key}: ${c.height.toFixed(1)} -> ${big.height.toFixed(1)} px while its line went ${c.line.toFixed(1)} -> ${big.line.toFixed(1)}`);
  }
  assert.deepEqual(flat, [], `${label}: controls that do not grow with the text`);
  assert.deepEqual(resized, [], `${label}: checks, check boxes or header icons that change size`);
}

// The parts (`inner`) of each `outer` element that reach past its box: sideways, and also above
// or below unless `across` only.
function outside(page, outer, inner, { across = false } = {}) {
  return page.evaluate(
    ([outer_sel, inner_sel, only_across]) => {
      const faults = [];
      for (const box_el of document.querySelectorAll(outer_sel)) {
        const box = box_el.getBoundingClientRect();
        for (const el of box_el.querySelectorAll(inner_sel)) {
          const r = el.getBoundingClientRect();
          if (r.width === 0 || r.height === 0) continue;
          const sideways = r.left < box.left - 0.5 || r.right > box.right + 0.5;
          const upright = !only_across && (r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5);
          if (sideways || upright) {
            const what = `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} "${(el.getAttribute('aria-label') || el.textContent || '').trim().slice(0, 24)}"`;
            faults.push(`${what} (${r.left.toFixed(0)}..${r.right.toFixed(0)} x ${r.top.toFixed(0)}..${r.bottom.toFixed(0)}) outside ${outer_sel} (${box.left.toFixed(0)}..${box.right.toFixed(0)} x ${box.top.toFixed(0)}..${box.bottom.toFixed(0)})`);
          }
        }
      }
      return faults;
    },
    [outer, inner, across],
  );
}

const show_list = async (page) => {
  await page.waitForSelector('.task-list .task:has(.title-ink:text-is("Buy brushes"))');
};

const open_editor = async (page) => {
  await show_list(page);
  await page.click('.task:has(.title-ink:text-is("Call the painter about the colours")) .title-ink');
  await page.waitForSelector('.detail .steps-card');
  await page.click('.more-arrow');
  await page.waitForSelector('.more-arrow.on');
  await page.evaluate(() => document.activeElement?.blur());
};

// Width and height of the first element of each selector, to the tenth of a pixel.
const sizes = (page, selectors) =>
  page.evaluate(
    (sels) =>
      Object.fromEntries(
        sels.map((sel) => {
          const el = document.querySelector(sel);
          if (!el) return [sel, null];
          const r = el.getBoundingClientRect();
          return [sel, [Math.round(r.width * 10) / 10, Math.round(r.height * 10) / 10]];
        }),
      ),
    selectors,
  );

test("a task's check, the editor's checks, a check box and the header's icons keep their sizes at 100% and 160%", async () => {
  const host = await filled_host();
  const given = {
    '.task-list .task > .check': [20, 20],
    '.main-head .home-link': [46, null],
    '.main-head .icon-btn': [42, 40],
    '.detail-head .check.big': [24, 24],
    '.step > .check.small': [16, 16],
    '.reminders-show input[type=checkbox]': [13, 13],
  };
  for (const scale of SCALES) {
    const page = await open_at(host, scale);
    await show_list(page);
    const seen = await sizes(page, ['.task-list .task > .check', '.main-head .home-link', '.main-head .icon-btn']);
    await open_editor(page);
    Object.assign(seen, await sizes(page, ['.detail-head .check.big', '.step > .check.small']));
    await page.click('.side-item:has(.label:text-is("Reminders"))');
    await page.waitForSelector('.reminders-show input[type=checkbox]');
    Object.assign(seen, await sizes(page, ['.reminders-show input[type=checkbox]']));
    for (const [sel, [width, height]] of Object.entries(given)) {
      assert.ok(seen[sel], `${sel} at ${scale * 100}%: not shown`);
      assert.deepEqual(seen[sel], [width, height ?? seen[sel][1]], `${sel} at ${scale * 100}%`);
    }
    await page.close();
  }
});

test("the date buttons, the month grid's arrows and days and the weekday toggles keep their sizes at 160%, cutting nothing", async () => {
  const host = await filled_host();
  // [width or null, height]: a box whose text fits keeps its given size at every text size.
  const given = {
    '.quickbar .datebtn': [null, 30],
    '.quickbar .todaybtn': [null, 30],
    '.popover .cal-head button': [30, 30],
    '.popover .cal-day': [null, 32],
    '.repeat-pop .days button': [30, 30],
  };
  for (const scale of SCALES) {
    const page = await open_at(host, scale);
    await open_editor(page);
    const seen = await sizes(page, ['.quickbar .datebtn', '.quickbar .todaybtn']);
    await page.click('.datebtn:has-text("Due")');
    await page.click('.popover button:has-text("Pick a date")');
    await page.waitForSelector('.popover .cal-day');
    Object.assign(seen, await sizes(page, ['.popover .cal-head button', '.popover .cal-day']));
    const cut = (await controls(page, '.popover .cal')).filter((c) => c.cuts.length > 0);
    assert.deepEqual(cut, [], `the month grid at ${scale * 100}%`);
    if (scale > 1) await saveScreenshot(page, 'text-size-month-grid-160.png', { clip: await page.locator('.datemenu > .popover').boundingBox() });
    await page.keyboard.press('Escape');
    await page.click('.datebtn[title="Repeat"]');
    await page.waitForSelector('.repeat-pop .days button');
    Object.assign(seen, await sizes(page, ['.repeat-pop .days button']));
    const cut_days = (await controls(page, '.repeat-pop .days')).filter((c) => c.cuts.length > 0);
    assert.deepEqual(cut_days, [], `the weekday toggles at ${scale * 100}%`);
    if (scale > 1) await saveScreenshot(page, 'text-size-repeat-160.png', { clip: await page.locator('.detail').boundingBox() });
    for (const [sel, [width, height]] of Object.entries(given)) {
      assert.ok(seen[sel], `${sel} at ${scale * 100}%: not shown`);
      assert.deepEqual(seen[sel], [width ?? seen[sel][0], height], `${sel} at ${scale * 100}%`);
    }
    await page.close();
  }
});

test("the quick bar's fields and toggles, the steps' drop-downs and the repeat row keep their sizes at 160% where their text fits; the new-context field widens for its hint", async () => {
  const host = await filled_host();
  // [width or null, height]; the steps' drop-downs at most 200 px wide. Chromium draws their text
  // whole in 30 px at 160% (WebKitGTK needs more: tests/desktop/page_text_size_test.cpp). The
  // new-context field is 96 px wide at 100%; at a larger text it widens so that its hint shows
  // whole (the cut check below).
  const given = {
    '.quickbar .chip-input': [96, 30],
    '.quickbar .chip.toggle': [null, 30],
    '.steps-head .where select': [null, 30],
    '.repeat-row select': [null, 30],
    '.repeat-row input': [64, 30],
  };
  const bar = Object.keys(given).filter((sel) => !sel.startsWith('.repeat-row'));
  for (const scale of SCALES) {
    const page = await open_at(host, scale);
    await open_editor(page);
    const seen = await sizes(page, bar);
    const cut = (await controls(page, '.quickbar, .steps-head')).filter((c) => c.cuts.length > 0);
    assert.deepEqual(cut, [], `the quick bar and the steps' head at ${scale * 100}%`);
    await saveScreenshot(page, `text-size-quickbar-${scale * 100}.png`, {
      clip: await page.locator('.detail').boundingBox(),
    });
    await page.click('.datebtn[title="Repeat"]');
    await page.waitForSelector('.repeat-pop .repeat-row input');
    Object.assign(seen, await sizes(page, ['.repeat-row select', '.repeat-row input']));
    const cut_repeat = (await controls(page, '.repeat-pop .repeat-row')).filter((c) => c.cuts.length > 0);
    assert.deepEqual(cut_repeat, [], `the repeat row at ${scale * 100}%`);
    for (const [sel, [width, height]] of Object.entries(given)) {
      assert.ok(seen[sel], `${sel} at ${scale * 100}%: not shown`);
      const wide = sel.endsWith('chip-input') && scale > 1 ? seen[sel][0] : width;
      assert.deepEqual(seen[sel], [wide ?? seen[sel][0], height], `${sel} at ${scale * 100}%`);
      if (sel.endsWith('chip-input')) assert.ok(seen[sel][0] >= 96, `${sel} at ${scale * 100}%: ${seen[sel][0]} px`);
      if (sel.endsWith('where select')) assert.ok(seen[sel][0] <= 200, `${sel} at ${scale * 100}%: ${seen[sel][0]} px`);
    }
    await page.close();
  }
  const page = await open_at(host, 1.6, { colorScheme: 'dark' });
  await open_editor(page);
  await saveScreenshot(page, 'text-size-quickbar-160-dark.png', { clip: await page.locator('.detail').boundingBox() });
  await page.close();
});

test('every control of a row, the header and the sidebar grows with the text and cuts nothing', async () => {
  const host = await filled_host();
  await check_region(host, 'row', '.task-list .task', show_list);
  await check_region(host, 'header', '.main-head', show_list);
  await check_region(host, 'sidebar', '.sidebar', show_list);
});

test("a sidebar group's heading keeps its count, its alert and its add button whole and apart at 160%", async () => {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  // 120 projects with no next action: three-digit counts beside the alert of as many.
  await page.evaluate(async () => {
    for (let i = 0; i < 120; i += 1) {
      await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'create_project', args: { title: `Project ${i}` } });
    }
  });
  await page.close();
  const big = await openPage(session.browser, host.url, 'index.html', { viewport: { width: 1200, height: 900 } });
  await big.evaluate(() => localStorage.setItem('brindo.textScale', '1.6'));
  await big.reload();
  await big.waitForSelector('.side-group-head .badge.alert');
  const heads = await big.$$eval('.side-group-head', (heads) =>
    heads.map((head) => {
      const side = document.querySelector('.sidebar').getBoundingClientRect();
      const boxes = [...head.querySelectorAll('.chev, .fold-count, .badge, :scope > .link')].map((el) => {
        const r = el.getBoundingClientRect();
        return { what: el.className, left: r.left, right: r.right, width: el.scrollWidth, room: el.clientWidth };
      });
      const faults = [];
      boxes.sort((a, b) => a.left - b.left);
      boxes.forEach((b, i) => {
        if (b.right > side.right) faults.push(`${b.what} ends past the sidebar`);
        if (b.width > b.room + 1) faults.push(`${b.what} cuts its text`);
        if (i > 0 && b.left < boxes[i - 1].right) faults.push(`${b.what} overlaps ${boxes[i - 1].what}`);
      });
      return { head: head.textContent, faults };
    }),
  );
  assert.equal(heads.length, 3);
  for (const { head, faults } of heads) assert.deepEqual(faults, [], head);
  await saveScreenshot(big, 'text-size-sidebar-many-projects-160.png', { clip: { x: 0, y: 0, width: 260, height: 800 } });
  await big.close();
});

test('every control of the editor and its drop-downs grows with the text and cuts nothing', async () => {
  const host = await filled_host();
  await check_region(host, 'editor', '.detail', open_editor);
  await check_region(host, 'editor in the smallest window', '.detail', open_editor, { viewport: { width: 760, height: 500 } });
  await check_region(host, 'due date menu', '.datemenu > .popover', async (page) => {
    await open_editor(page);
    await page.click('.datebtn:has-text("Due")');
    await page.waitForSelector('.datemenu > .popover');
  });
});

test("the settings menu's text and the Reminders list's grow, their check boxes keep their size, and nothing is cut", async () => {
  const host = await filled_host();
  await check_region(host, 'settings menu', '.settings-menu', async (page) => {
    await show_list(page);
    await page.click('.sidebar .gear');
    await page.waitForSelector('.settings-menu input[type=checkbox]');
  });
  await check_region(host, 'Reminders list', '.reminders-show', async (page) => {
    await page.click('.side-item:has(.label:text-is("Reminders"))');
    await page.waitForSelector('.reminders-show input[type=checkbox]');
  });
});

test('the capture window\'s field and mark grow with the text', async () => {
  const host = { host: await session.startHost(), project: null };
  await check_region(host, 'capture window', '.quick-capture', (page) => page.waitForSelector('.quick-capture input'), {
    path: 'index.html#capture',
    viewport: { width: 600, height: 64 },
  });
});

test('a row, the header, the sidebar, the editor with a drop-down open and the capture window keep their parts inside, light and dark (screenshots)', async () => {
  const host = await filled_host();
  for (const scheme of ['light', 'dark']) {
    for (const scale of SCALES) {
      const name = `${scale * 100}-${scheme}`;
      const page = await open_at(host, scale, { colorScheme: scheme });
      await show_list(page);
      const clip = async (sel) =>
        page.$eval(sel, (el) => {
          const r = el.getBoundingClientRect();
          return { x: Math.max(0, r.x - 4), y: Math.max(0, r.y - 4), width: r.width + 8, height: Math.min(r.height + 8, innerHeight - r.y) };
        });
      await saveScreenshot(page, `text-size-rows-${name}.png`, { clip: await clip('.task-list') });
      await saveScreenshot(page, `text-size-sidebar-${name}.png`, { clip: await clip('.sidebar') });
      const parts = '.check, .title-ink, .chip, .star, .sun, .urgent-mark';
      assert.deepEqual(await outside(page, '.task-list .task', parts), [], `rows at ${name}`);
      assert.deepEqual(await outside(page, '.main-head', 'button, .title-icon, h1'), [], `header at ${name}`);
      assert.deepEqual(await outside(page, '.sidebar', '.side-item, .badge, .side-group-head', { across: true }), [], `sidebar at ${name}`);
      await open_editor(page);
      await page.click('.datebtn:has-text("Due")');
      await page.waitForSelector('.datemenu > .popover');
      await saveScreenshot(page, `text-size-editor-${name}.png`);
      const fields = '.detail-head .check, .detail-title, .quickbar button, .quickbar select, .quickbar input, .step';
      assert.deepEqual(await outside(page, '.detail', fields, { across: true }), [], `editor at ${name}`);
      await page.close();
      const capture = await open_at(host, scale, { path: 'index.html#capture', viewport: { width: 600, height: 64 }, colorScheme: scheme });
      await capture.waitForSelector('.quick-capture input');
      await saveScreenshot(capture, `text-size-capture-${name}.png`);
      assert.deepEqual(await outside(capture, '.quick-capture', '.qc-ico, input'), [], `capture window at ${name}`);
      await capture.close();
    }
  }
});

test("the icon picker shows its eight columns whole, each icon inside its box, at every larger text", async () => {
  const host = await filled_host();
  for (const scale of [1, 1.25, 1.4, 1.6]) {
    const page = await open_at(host, scale);
    await page.click('.main-head .icon-btn');
    await page.waitForSelector('.icon-grid button');
    const seen = await page.evaluate(() => {
      const menu = document.querySelector('.icon-menu');
      const grid = menu.querySelector('.icon-grid');
      const room = grid.getBoundingClientRect();
      const faults = [];
      if (grid.scrollWidth > grid.clientWidth + 1) faults.push(`the grid scrolls sideways (${grid.scrollWidth} in ${grid.clientWidth})`);
      // The first row: each button inside the grid, and as tall as the engine draws its icon.
      for (const button of [...grid.querySelectorAll('button')].slice(0, 8)) {
        const box = button.getBoundingClientRect();
        if (box.right > room.right + 0.5) faults.push(`${button.textContent} ends past the grid`);
        const copy = button.cloneNode(true);
        copy.style.position = 'absolute';
        copy.style.visibility = 'hidden';
        copy.style.height = 'auto';
        copy.style.minHeight = '0';
        copy.style.width = `${box.width}px`;
        grid.append(copy);
        const needs = copy.getBoundingClientRect().height;
        copy.remove();
        if (box.height < needs - 0.5) faults.push(`${button.textContent} is ${box.height} px high, its icon ${needs}`);
      }
      const field = menu.querySelector('.icon-typed input');
      const style = getComputedStyle(field);
      const probe = document.createElement('span');
      probe.style.position = 'absolute';
      probe.style.whiteSpace = 'pre';
      probe.style.font = getComputedStyle(field, '::placeholder').font;
      probe.textContent = field.placeholder;
      document.body.append(probe);
      const hint = probe.getBoundingClientRect().width;
      probe.remove();
      const field_room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (hint > field_room + 1) faults.push(`the field's hint (${hint.toFixed(0)}) is wider than its room (${field_room.toFixed(0)})`);
      const menu_box = menu.getBoundingClientRect();
      if (menu_box.right > innerWidth) faults.push('the menu ends past the window');
      const button = grid.querySelector('button').getBoundingClientRect();
      return { faults, width: menu_box.width, height: button.height };
    });
    assert.deepEqual(seen.faults, [], `the icon picker at ${scale * 100}%`);
    if (scale === 1) assert.deepEqual([seen.width, seen.height], [300, 34], 'the icon picker at 100%');
    if (scale === 1.6) await saveScreenshot(page, 'text-size-icon-picker-160.png', { clip: await page.locator('.icon-menu').boundingBox() });
    await page.close();
  }
});
