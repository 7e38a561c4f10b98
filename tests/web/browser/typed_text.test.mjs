// What a person types and has not stored yet outlives the page: the list's and Home's capture
// boxes, the capture window's field and the editor's fields come back after the page's renderer
// dies (the window loads it again, its session storage kept) or after the program crashed (a
// new page of the same profile), focused with the caret at the end, so that the keys typed on
// go after it; once stored the text is forgotten. A quit leaves the field being typed in, which
// saves it as leaving it always does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();

// The page's renderer ends at once, as when its web process dies: nothing of the page runs.
async function crash(page) {
  const cdp = await page.context().newCDPSession(page);
  const crashed = new Promise((resolve) => page.once('crash', resolve));
  cdp.send('Page.crash').catch(() => {});
  await crashed;
}

// A page of `path` in a browser profile of its own, on its last view (the Inbox at first) or
// on Home.
async function open_page(url, path = 'index.html', { home = false } = {}) {
  const context = await session.browser.newContext({
    viewport: { width: 1200, height: 800 },
  });
  if (!home) await context.addInitScript(() => localStorage.setItem('brindo.openAt', 'last'));
  const page = await context.newPage();
  await page.goto(new URL(path, url).href);
  await page.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
  return page;
}

// The web process dies and the window loads the page again: its session storage is kept, as
// WebKitGTK keeps it for the web view. Chromium cannot reload a crashed tab, so a new page of the
// same profile starts with the dead one's session storage, taken just before the death.
async function die_and_load_again(page) {
  const kept = await page.evaluate(() => Object.fromEntries(Object.entries(sessionStorage)));
  const url = page.url();
  await crash(page);
  const again = await page.context().newPage();
  await again.addInitScript((entries) => {
    if (sessionStorage.getItem('brindo.kept') !== null) return;
    sessionStorage.setItem('brindo.kept', '1');
    for (const [key, value] of Object.entries(entries)) sessionStorage.setItem(key, value);
  }, kept);
  await again.goto(url);
  await again.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
  return again;
}

const titles_in = async (page, kind) => (await invoke(page, 'view', { view: { kind } })).map((row) => row.title);

// Holds the answers to the command `cmd` asked through `target` (a page, or a browser profile
// with all its pages) until the function it resolves to is called.
async function hold_answers(target, cmd) {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await target.route('**/__host/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd === cmd) await held;
    return route.continue();
  });
  return release;
}

// The focused field's text and caret.
const focused = (page) =>
  page.evaluate(() => {
    const field = document.activeElement;
    return {
      value: field?.value,
      caret: [field?.selectionStart, field?.selectionEnd],
      length: field?.value?.length,
    };
  });

async function typed_back(page, selector, text) {
  await page.waitForSelector(`${selector}:focus`);
  const now = await focused(page);
  assert.equal(now.value, text);
  assert.deepEqual(now.caret, [text.length, text.length], 'the caret stands at the end');
}

for (const [where, box, open] of [
  ['the Inbox', '.capture input', { home: false }],
  ['Home', '.home .capture input', { home: true }],
]) {
  test(`text typed into ${where}'s capture box comes back after a web-process death, and the keys typed on join it`, async () => {
    const host = await session.startHost();
    const page = await open_page(host.url, 'index.html', open);
    await page.click(box);
    await page.keyboard.type('before kill');
    const again = await die_and_load_again(page);
    await typed_back(again, box, 'before kill');
    await again.keyboard.type(' after kill');
    await again.keyboard.press('Enter');
    await again.waitForFunction(() => localStorage.getItem('brindo.captureBox') === null);
    assert.equal(await again.inputValue(box), '');
    assert.deepEqual(await titles_in(again, 'inbox'), ['before kill after kill']);
    await again.context().close();
  });
}

test("Home's capture box comes back before the first reads have answered, and the keys typed on join it", async () => {
  const host = await session.startHost();
  const page = await open_page(host.url, 'index.html', { home: true });
  const box = '.home .capture input';
  await page.click(box);
  await page.keyboard.type('home before');
  // The page loaded again waits long for its sidebar, as on a busy machine.
  const release = await hold_answers(page.context(), 'sidebar');
  const again = await die_and_load_again(page);
  await typed_back(again, box, 'home before');
  await again.keyboard.type(' home after');
  assert.equal(await again.inputValue(box), 'home before home after');
  release();
  await again.keyboard.press('Enter');
  await until('the thought stored', async () => (await titles_in(again, 'inbox')).length === 1);
  assert.deepEqual(await titles_in(again, 'inbox'), ['home before home after']);
  await again.context().close();
});

// What each field keeps while a capture of it is on its way: whether none is, or two are.
const box_kept = () => localStorage.getItem('brindo.captureBox') === null;
const window_kept = () => localStorage.getItem('brindo.captureSending') === null;
const box_two = () => JSON.parse(localStorage.getItem('brindo.captureBox'))?.sending?.length === 2;
const window_two = () => JSON.parse(localStorage.getItem('brindo.captureSending'))?.length === 2;

// Types `text` into `box` and sends it with Enter: the backend stores each capture the page
// sends from now on, and no answer to one reaches the page.
async function send_stored_unanswered(page, box, text) {
  let reached;
  const stored = new Promise((resolve) => (reached = resolve));
  await page.route('**/__host/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd !== 'capture') return route.continue();
    await route.fetch();
    reached();
  });
  await page.click(box);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await stored;
}

for (const [where, box, path, open, answered, two_sent] of [
  ["the Inbox's capture box", '.capture input', 'index.html', { home: false }, box_kept, box_two],
  ["Home's capture box", '.home .capture input', 'index.html', { home: true }, box_kept, box_two],
  ['the capture window', '.quick-capture input', 'index.html#capture', {}, window_kept, window_two],
]) {
  test(`a thought sent from ${where}, stored but its answer lost with the page, is stored once`, async () => {
    const host = await session.startHost();
    const page = await open_page(host.url, path, open);
    // The backend stores the capture; the page dies before its answer reaches it.
    await send_stored_unanswered(page, box, 'buy milk');
    const again = await die_and_load_again(page);
    // It is not put back: joined with what is typed on, it would be stored a second time.
    await typed_back(again, box, '');
    await again.waitForFunction(answered);
    // The Enter the shell hands the new page again, or the person's, stores nothing.
    await again.keyboard.press('Enter');
    await again.keyboard.type('call mum');
    await again.keyboard.press('Enter');
    await until('the second thought stored', async () => (await titles_in(again, 'inbox')).length === 2);
    assert.deepEqual((await titles_in(again, 'inbox')).sort(), ['buy milk', 'call mum']);
    assert.equal(await again.inputValue(box), '');
    await again.context().close();
  });

  test(`of two thoughts sent from ${where} and not answered, only the one not stored comes back, in front of the keys typed meanwhile`, async () => {
    const host = await session.startHost();
    const page = await open_page(host.url, path, open);
    // The first capture is stored and its answer lost; the second waits behind it in the
    // page's queue and never reaches the backend.
    await send_stored_unanswered(page, box, 'buy milk');
    await page.keyboard.type('call mum');
    await page.keyboard.press('Enter');
    await page.waitForFunction(two_sent);
    // The page loaded again hears late whether they were stored, as on a busy machine: the
    // field takes the keys typed meanwhile, and what was not stored goes in front of them.
    const release = await hold_answers(page.context(), 'task');
    const again = await die_and_load_again(page);
    await typed_back(again, box, '');
    await again.keyboard.type('to');
    // Longer than any bound a guess on a timer could take instead of the answer.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    release();
    await again.waitForFunction(([field, text]) => document.querySelector(field).value === text, [box, 'call mum to']);
    await again.keyboard.type('day');
    await typed_back(again, box, 'call mum today');
    await again.keyboard.press('Enter');
    await until('the second thought stored', async () => (await titles_in(again, 'inbox')).length === 2);
    assert.deepEqual((await titles_in(again, 'inbox')).sort(), ['buy milk', 'call mum today']);
    await again.context().close();
  });
}

test('a capture box text and a thought sent and not answered come back after a crash', async () => {
  const host = await session.startHost();
  const page = await open_page(host.url);
  const context = page.context();
  const open = async () => {
    const again = await context.newPage();
    await again.goto(new URL('index.html', host.url).href);
    await again.waitForFunction(() => window.webkit && window.webkit.messageHandlers.ipc);
    return again;
  };
  await page.waitForSelector('.capture input');
  // The program dies with the capture on its way: its answer never comes.
  await page.evaluate(() => {
    const ipc = window.webkit.messageHandlers.ipc;
    const post = ipc.postMessage.bind(ipc);
    ipc.postMessage = (message) => (message.cmd === 'capture' ? new Promise(() => {}) : post(message));
  });
  await page.click('.capture input');
  await page.keyboard.type('buy milk');
  await page.keyboard.press('Enter');
  await page.keyboard.type('call mum');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('brindo.captureBox'))?.text === 'call mum');
  await crash(page);

  const again = await open();
  await typed_back(again, '.capture input', 'buy milk call mum');
  assert.deepEqual(await titles_in(again, 'inbox'), []);
  await again.keyboard.press('Enter');
  await again.waitForFunction(() => localStorage.getItem('brindo.captureBox') === null);
  assert.deepEqual(await titles_in(again, 'inbox'), ['buy milk call mum']);
  await context.close();
});

test("the editor's notes come back after a web-process death, and are forgotten once saved", async () => {
  const host = await session.startHost();
  const page = await open_page(host.url);
  const id = await invoke(page, 'capture', { title: 'Fix the fence' });
  await page.reload();
  await page.click('.task-list .task .task-title');
  await page.click('.detail .notes-inline');
  await page.keyboard.type('two posts');
  const again = await die_and_load_again(page);
  await typed_back(again, '.detail .notes-inline', 'two posts');
  await again.keyboard.type(' and a rail');
  await again.click('.detail .detail-title');
  await again.waitForFunction(() => localStorage.getItem('brindo.draft') === null);
  assert.equal((await invoke(again, 'task', { id })).notes, 'two posts and a rail');
  await again.context().close();
});

test('keys typed after a click on a title, before its editor has opened, go into the title', async () => {
  const host = await session.startHost();
  const page = await open_page(host.url);
  const id = await invoke(page, 'capture', { title: 'Water the plants' });
  await page.reload();
  // The editor opens once the task is read: the read waits until the keys are typed.
  const release = await hold_answers(page, 'task');
  await page.click('.task-list .task .task-title');
  await page.keyboard.type(' twice');
  release();
  await page.waitForSelector('.detail .detail-title:focus');
  assert.equal(await page.inputValue('.detail .detail-title'), 'Water the plants twice');
  await page.keyboard.press('Enter');
  await until(
    'the title stored',
    async () => (await invoke(page, 'task', { id })).row.title === 'Water the plants twice',
  );
  assert.equal((await invoke(page, 'task', { id })).row.my_day, null, 'its T typed nothing on Today');
  await page.context().close();
});

test('a quit saves the title being typed, as leaving it would', async () => {
  const host = await session.startHost();
  const page = await open_page(host.url);
  const id = await invoke(page, 'capture', { title: 'Paint the door' });
  await page.reload();
  await page.click('.task-list .task .task-title');
  await page.waitForSelector('.detail .detail-title:focus');
  await page.keyboard.type(' half');
  // What the desktop program runs in the page before it ends (page_flush.cpp).
  assert.equal(await page.evaluate(() => window.__brindoFlush()), true);
  assert.equal((await invoke(page, 'task', { id })).row.title, 'Paint the door half');
  assert.equal(await page.evaluate(() => localStorage.getItem('brindo.draft')), null);
  await page.context().close();
});

test("the capture window's text, and a thought sent and not answered, come back focused after a crash", async () => {
  const host = await session.startHost();
  const page = await open_page(host.url, 'index.html#capture');
  const field = '.quick-capture input';
  await page.waitForSelector(`${field}:focus`);
  await page.evaluate(() => {
    const ipc = window.webkit.messageHandlers.ipc;
    const post = ipc.postMessage.bind(ipc);
    ipc.postMessage = (message) => (message.cmd === 'capture' ? new Promise(() => {}) : post(message));
  });
  await page.keyboard.type('early one');
  await page.keyboard.press('Enter');
  await page.keyboard.type('early two');
  const again = await die_and_load_again(page);
  await typed_back(again, field, 'early one early two');
  await again.keyboard.type('!');
  await again.keyboard.press('Enter');
  await again.waitForFunction(
    () =>
      localStorage.getItem('brindo.captureDraft') === null && localStorage.getItem('brindo.captureSending') === null,
  );
  assert.deepEqual(await titles_in(again, 'inbox'), ['early one early two!']);
  await again.context().close();
});
