// The task editor in headless Chromium against the page host and a real database: renaming,
// the due date, a weekly rule, steps, a link in the notes and a dropped file. One browser for
// all scenarios; each scenario gets a fresh page host.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  browserSession, emitEvent, invoke, openedLinks, openPage, saveScreenshot, until,
} from '../../../tools/page_host/harness.mjs';

const session = browserSession();


// A fresh host holding one Inbox task, its editor open; the page records every command sent.
async function editor_on(title, setup = async () => {}) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  const id = await invoke(page, 'capture', { title });
  await setup(page, id);
  // The page's calls to the backend not answered yet.
  const calls = new Set();
  page.on('request', (request) => request.url().includes('/__host/invoke') && calls.add(request));
  for (const end of ['requestfinished', 'requestfailed']) page.on(end, (request) => calls.delete(request));
  page.settled = () => until('the page\'s calls answered', () => calls.size === 0);
  await page.reload();
  await page.evaluate(() => {
    window.__sent = [];
    const ipc = window.webkit.messageHandlers.ipc;
    const post = ipc.postMessage;
    ipc.postMessage = (message) => {
      window.__sent.push(JSON.parse(JSON.stringify(message)));
      return post(message);
    };
  });
  await page.click(`.task:has(.title-ink:text-is("${title}"))`);
  await page.waitForSelector('.detail .detail-title');
  return { host, page, id };
}

const sent = (page, cmd) => page.evaluate((c) => window.__sent.filter((m) => m.cmd === c).map((m) => m.args), cmd);
const detail = (page, id) => invoke(page, 'task', { id });

test('the title renames with Enter; Escape and blanks send nothing', async () => {
  const { page, id } = await editor_on('Buy milk');
  await page.fill('.detail-title', 'Something else');
  await page.press('.detail-title', 'Escape');
  await page.waitForFunction(() => document.activeElement?.className !== 'detail-title');
  assert.equal(await page.inputValue('.detail-title'), 'Buy milk');
  assert.ok(await page.$('.detail'), 'Escape in the title keeps the editor open');

  await page.fill('.detail-title', 'Buy oat milk');
  await page.press('.detail-title', 'Enter');
  await page.waitForSelector('.task-list .detail-title:not(:focus)');
  await page.waitForFunction(() => document.querySelector('.toast'));
  assert.deepEqual(await sent(page, 'update_task'), [{ id, changes: { title: 'Buy oat milk' } }]);
  assert.equal((await detail(page, id)).row.title, 'Buy oat milk');

  await page.fill('.detail-title', '   ');
  await page.click('.notes-inline');
  // A later save goes through the same queue: a save of the blank title would have gone first.
  await page.fill('.detail-title', 'Buy milk');
  await page.press('.detail-title', 'Enter');
  await page.waitForFunction(() => window.__sent.filter((m) => m.cmd === 'update_task').length >= 2);
  assert.deepEqual((await sent(page, 'update_task'))[1], { id, changes: { title: 'Buy milk' } });
  assert.equal((await sent(page, 'update_task')).length, 2);
  await page.close();
});

test('a due date from the menu and cleared with its ×', async () => {
  const { page, id } = await editor_on('Pay rent');
  await page.click('.datebtn:has-text("Add due date")');
  await page.click('.popover button:has-text("Tomorrow")');
  await page.waitForSelector('.datebtn.set:has-text("Due Tomorrow")');
  await saveScreenshot(page, 'editor-due.png');
  const tomorrow = await page.evaluate(() => {
    const d = new Date();
    d.setDate(d.getDate() + 1);
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
  assert.equal((await detail(page, id)).row.due, tomorrow);
  await page.click('.datemenu:has(.datebtn.set) .x.small');
  await page.waitForSelector('.datebtn:has-text("Add due date")');
  assert.deepEqual(await sent(page, 'update_task'), [
    { id, changes: { due: tomorrow } },
    { id, changes: { due: '' } },
  ]);
  assert.equal((await detail(page, id)).row.due, null);
  await page.close();
});

test('a weekly rule chosen without a due date repeats on the weekday of today', async () => {
  const { page, id } = await editor_on('Water the plants');
  await page.click('.more-arrow');
  await page.click('.datebtn[title="Repeat"]');
  await page.selectOption('.repeat-pop select', 'weekly');
  await page.waitForSelector('.repeat-pop .days button.on');
  await saveScreenshot(page, 'editor-repeat.png');
  const weekday = await page.evaluate(
    () => ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'][new Date().getDay()],
  );
  assert.deepEqual(await sent(page, 'update_task'), [
    { id, changes: { recurrence: `{"kind":"weekly","interval":1,"daysOfWeek":["${weekday}"]}` } },
  ]);
  assert.deepEqual((await detail(page, id)).recurrence.daysOfWeek, [weekday]);
  await page.keyboard.press('Escape');
  await page.waitForSelector('.repeat-pop', { state: 'detached' });
  assert.ok(await page.$('.detail'), 'Escape closes the pop-over, not the editor');
  await page.close();
});

test('a step added with a bold label and moved up with Alt+Up', async () => {
  const { page, id } = await editor_on('Plan the trip');
  await page.fill('.step.add textarea', 'Book the hotel');
  await page.press('.step.add textarea', 'Enter');
  await page.waitForSelector('.step[data-step] .step-text:text-is("Book the hotel")');
  await page.fill('.step.add textarea', 'Call: the airline');
  await page.press('.step.add textarea', 'Enter');
  await page.waitForSelector('.step-text b:text-is("Call:")');
  assert.equal(await page.inputValue('.step.add textarea'), '');
  const stepTexts = () => page.$$eval('.step[data-step] .step-text', (n) => n.map((e) => e.textContent));
  assert.deepEqual(await stepTexts(), ['Book the hotel', 'Call: the airline']);

  await page.click('.step-text:has(b)');
  await page.waitForSelector('.step[data-step] textarea:focus');
  await page.keyboard.press('Alt+ArrowUp');
  await page.waitForFunction(() => document.querySelector('.step[data-step] textarea:focus')?.value === 'Call: the airline' &&
    document.querySelectorAll('.step[data-step]')[1].textContent.includes('Book the hotel'));
  assert.equal((await sent(page, 'reorder_steps')).length, 1);
  const steps = (await detail(page, id)).steps.map((s) => s.title);
  assert.deepEqual(steps, ['Call: the airline', 'Book the hotel']);
  await page.keyboard.press('Alt+ArrowUp');
  await page.press('.step[data-step] textarea', 'Enter');
  await page.waitForSelector('.step[data-step] textarea', { state: 'detached' });
  assert.equal((await sent(page, 'reorder_steps')).length, 1, 'Alt+Up on the first step sends nothing');
  await saveScreenshot(page, 'editor-steps.png');
  await page.close();
});

test('a link in the notes opens through the opener; a phone number offers the call menu', async () => {
  const { host, page } = await editor_on('Renew passport', (p) => invoke(p, 'capture', { title: 'Ring (202) 555-0143 today' }));
  await page.fill('.notes-inline', 'Form at https://www.example.org/passport). Call +44 20 7946 0958.');
  await page.click('.detail-title');
  await page.waitForSelector('.note-links button[title="https://www.example.org/passport"]');
  assert.equal(await page.textContent('.note-links button[title="https://www.example.org/passport"]'), '↗ example.org/passport');
  await page.click('.note-links button[title="https://www.example.org/passport"]');
  await until('the link opened', async () => (await openedLinks(host)).length >= 1);
  assert.deepEqual(await openedLinks(host), ['https://www.example.org/passport']);

  await page.click('.note-links button[title="Call +44 20 7946 0958"]');
  await page.waitForSelector('.call-menu .menu-title:text-is("+44 20 7946 0958")');
  await saveScreenshot(page, 'editor-call-menu.png');
  await page.click('.call-menu button:text-is("Call (phone app)")');
  await page.waitForSelector('.call-menu', { state: 'detached' });
  await until('the call opened', async () => (await openedLinks(host)).length >= 2);
  assert.deepEqual((await openedLinks(host))[1], 'tel:+442079460958');

  assert.equal(await page.textContent('.task .title-ink'), 'Ring (202) 555-0143 today');
  await page.click('.task .phone-link[title="Call (202) 555-0143"]');
  await page.waitForSelector('.call-menu .menu-title:text-is("(202) 555-0143")');
  // A row selected by this click would be drawn with the menu, in the same render; the wait
  // leaves room for the editor, which opens one read of the task later.
  await page.waitForTimeout(200);
  assert.equal(await page.$('.task.selected, .detail'), null, 'the call link does not select its row');
  await page.click('.call-menu button:text-is("Call with Google Voice")');
  await until('Google Voice opened', async () => (await openedLinks(host)).length >= 3);
  assert.equal((await openedLinks(host))[2], 'https://voice.google.com/u/0/calls?a=nc,%2B12025550143');
  await page.close();
});

// A key typed into the notes draws the notes field alone: the rest of the editor stays as it
// was (its fields are not fitted to their text again: each fitting lays the page out), while
// the notes grow and shrink with their text, and a larger text size fits the title again.
test('keys typed into the notes change the notes field alone, which fits its text', async () => {
  const { page } = await editor_on('Write to the tax office about the forms of last year and of the year before', (p, id) =>
    invoke(p, 'add_step', { taskId: id, title: 'Find the old letters' }),
  );
  await page.waitForSelector('.step[data-step]');
  await page.click('.notes-inline');
  // The window's reads answered and drawn.
  await page.settled();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  await page.evaluate(() => {
    const notes = document.querySelector('.notes-inline');
    window.__changed = [];
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.target === notes) continue;
        const el = r.target.nodeType === Node.ELEMENT_NODE ? r.target : r.target.parentElement;
        window.__changed.push(`${r.type} ${r.attributeName ?? ''} of ${el.nodeName} ${el.className} ${el.textContent.slice(0, 30)}`);
      }
    }).observe(document.querySelector('.detail'), { subtree: true, childList: true, attributes: true, characterData: true });
  });
  const fits = (selector) =>
    page.$eval(selector, (el) => el.scrollHeight <= el.clientHeight && el.style.height === `${el.scrollHeight + 2}px`);
  const height = () => page.$eval('.notes-inline', (el) => el.offsetHeight);
  const one_line = await height();
  await page.keyboard.type('Ask for the form by mail, not by phone: the line is busy.');
  assert.equal(await height(), one_line);
  assert.deepEqual(await page.evaluate(() => window.__changed), [], 'nothing but the notes changed');
  // A line more makes the list around the editor draw it again.
  await page.keyboard.type(' In the mornings they never answer, and on Fridays they close at noon. Keep a copy of the letter.');
  assert.ok(await fits('.notes-inline'), 'the notes fit their text');
  assert.ok((await height()) > one_line, 'the notes grew to two lines');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Ask');
  assert.ok(await fits('.notes-inline'));
  assert.equal(await height(), one_line, 'the notes shrank back to one line');

  const title_height = await page.$eval('.detail-title', (el) => el.offsetHeight);
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('Control+=');
  await page.waitForFunction((h) => document.querySelector('.detail-title').offsetHeight > h, title_height);
  assert.ok(await fits('.detail-title'), 'the title fits its text at the larger size');
  assert.ok(await fits('.notes-inline'));
  await page.close();
});

test('a file dropped on the editor becomes an attachment chip', async () => {
  const { page, id } = await editor_on('Scan the receipts');
  const drop = await page.evaluateHandle(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array([1, 2, 3, 4])], 'image.png', { type: 'image/png' }));
    return data;
  });
  await page.dispatchEvent('.detail', 'dragover', { dataTransfer: drop });
  await page.waitForSelector('.detail.dropping');
  await page.dispatchEvent('.detail', 'drop', { dataTransfer: drop });
  await page.waitForSelector('.files-inline .file-chip');
  assert.ok(!(await page.$('.detail.dropping')));
  const [args] = await sent(page, 'add_attachment_bytes');
  // The bytes cross the bridge as Base64 text.
  assert.deepEqual(args, { taskId: id, name: 'picture.png', bytes: 'AQIDBA==' });
  const chip = await page.textContent('.file-chip .chip');
  assert.match(chip, /^🖼️ Picture .+\.png 1 KB$/);
  await saveScreenshot(page, 'editor-attachment.png');
  await page.close();
});

test('File it in: a project\'s tasks drill down, and choosing one makes the task its step', async () => {
  const { page, id } = await editor_on('Pack sunscreen', async (p) => {
    const trip = await invoke(p, 'create_project', { title: 'Summer trip' });
    await invoke(p, 'create_project', { title: 'Garden' });
    await invoke(p, 'capture', { title: 'Pack the bags', placement: { project_id: trip } });
    await invoke(p, 'create_area', { title: 'Home' });
  });
  await page.waitForSelector('.file-pick:text-is("No project")');
  await page.click('.file-pick');
  await page.waitForSelector('.file-menu .menu-title:text-is("File it in")');
  assert.equal(await page.$('.file-menu button:text-is("No project")'), null);
  assert.equal(await page.$('.file-menu .menu-proj:has-text("Garden") .drill'), null, 'no open tasks, no drill button');
  await page.click('.file-menu .drill[aria-label="Tasks in Summer trip"]');
  await page.waitForSelector('.file-menu .drill[aria-expanded="true"]');
  assert.equal(await page.textContent('.file-menu .drill[aria-expanded="true"]'), '▾ 1');
  await saveScreenshot(page, 'editor-file-it-in.png');
  await page.click('.file-menu .into-task:text-is("↳ Pack the bags")');
  await page.waitForSelector('.file-menu', { state: 'detached' });
  await page.waitForSelector('.detail', { state: 'detached' });
  const [args] = await sent(page, 'task_into');
  assert.equal(args.id, id);
  assert.equal((await detail(page, args.target)).steps[0].title, 'Pack sunscreen');
  await page.close();
});

test('a project that comes while the editor is open offers its tasks in File it in', async () => {
  const { host, page } = await editor_on('Pack sunscreen');
  await page.waitForSelector('.file-pick:text-is("No project")');
  // Another program (the MCP server, another device) adds a project and a task in it.
  const trip = await invoke(page, 'create_project', { title: 'Summer trip' });
  await invoke(page, 'capture', { title: 'Pack the bags', placement: { project_id: trip } });
  await emitEvent(host, 'synced', 2);
  await page.waitForSelector('.side-item .label:text-is("Summer trip")');
  await page.click('.file-pick');
  await page.waitForSelector('.file-menu .drill[aria-label="Tasks in Summer trip"]');
  await page.close();
});

test('a reminder day picked in the grid is saved by a click outside; Escape saves nothing', async () => {
  const { page, id } = await editor_on('Call the plumber');
  await page.click('.more-arrow');
  const pick_next_month_15th = async () => {
    await page.click('.datebtn:has-text("Remind me")');
    await page.click('.popover button:has-text("Pick a date and time...")');
    await page.click('.cal-head button[title="Next month"]');
    await page.click('.cal-day:text-is("15")');
    return page.getAttribute('.cal-day.sel', 'data-day');
  };
  await pick_next_month_15th();
  await page.keyboard.press('Escape');
  await page.waitForSelector('.popover', { state: 'detached' });
  assert.ok(await page.$('.detail'));
  assert.deepEqual(await sent(page, 'update_task'), []);

  const day = await pick_next_month_15th();
  await saveScreenshot(page, 'editor-reminder.png');
  await page.click('.notes-inline');
  await page.waitForSelector('.datebtn.set:has-text("Remind")');
  const [args] = await sent(page, 'update_task');
  assert.equal(args.id, id);
  assert.match(args.changes.reminder_at, new RegExp(`^${day}T\\d\\d:00$`));
  assert.equal((await detail(page, id)).reminder_at, args.changes.reminder_at);
  await page.close();
});

test('steps dragged with the mouse and by a held finger are stored in their new place; the drop starts no editing', async () => {
  const { page, id } = await editor_on('Paint the fence', async (p, task) => {
    for (const title of ['Buy paint', 'Sand the boards', 'Paint']) await invoke(p, 'add_step', { taskId: task, title });
  });
  await page.waitForSelector('.step-text:text-is("Paint")');
  const from = await page.$eval('.step-text:text-is("Paint")', (e) => {
    const b = e.getBoundingClientRect();
    return { x: b.left + 20, y: b.top + b.height / 2 };
  });
  const to = await page.$eval('.step-text:text-is("Buy paint")', (e) => e.getBoundingClientRect().top + 2);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x, from.y - 12, { steps: 3 });
  await page.waitForSelector('body.dragging-step .step.dragging');
  await page.mouse.move(from.x, to, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction(() => !document.body.classList.contains('dragging-step'));
  await page.waitForFunction(() => document.querySelector('.step[data-step] .step-text')?.textContent === 'Paint');
  assert.equal(await page.$('.step[data-step] textarea'), null);
  const [args] = await sent(page, 'reorder_steps');
  const steps = (await detail(page, id)).steps;
  assert.deepEqual(args, { taskId: id, ids: steps.map((s) => s.id) });
  assert.deepEqual(steps.map((s) => s.title), ['Paint', 'Buy paint', 'Sand the boards']);

  // A finger held on a step for 350 ms drags it; the click that follows does not start editing.
  await page.evaluate(async () => {
    const row = [...document.querySelectorAll('.step[data-step]')].find((r) => r.textContent.includes('Sand'));
    const first = document.querySelector('.step[data-step]').getBoundingClientRect();
    const box = row.getBoundingClientRect();
    const at = (y) => ({ bubbles: true, pointerType: 'touch', pointerId: 7, clientX: box.left + 30, clientY: y });
    row.querySelector('.step-text').dispatchEvent(new PointerEvent('pointerdown', at(box.top + 5)));
    await new Promise((resolve) => setTimeout(resolve, 450));
    if (!document.body.classList.contains('dragging-step')) throw new Error('no drag after the hold');
    window.dispatchEvent(new PointerEvent('pointermove', at(first.top + 2)));
    window.dispatchEvent(new PointerEvent('pointerup', at(first.top + 2)));
    row.querySelector('.step-text').click();
  });
  await page.waitForFunction(() => document.querySelector('.step[data-step] .step-text')?.textContent === 'Sand the boards');
  assert.equal(await page.$('.step[data-step] textarea'), null);
  assert.deepEqual((await detail(page, id)).steps.map((s) => s.title), ['Sand the boards', 'Paint', 'Buy paint']);
  await page.close();
});
