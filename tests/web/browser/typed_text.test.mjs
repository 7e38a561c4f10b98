// What a person types and has not stored yet outlives the page: the list's and Home's capture
// boxes, the capture window's field and the editor's fields come back after the page's renderer
// dies (the window loads it again, its session storage kept) or after the program crashed (a
// new page of the same profile), focused with the caret at the end, so that the keys typed on
// go after it; once stored the text is forgotten. A quit leaves the field being typed in, which
// saves it as leaving it always does.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, until } from '../../../tools/page_host/harness.mjs';
import {
  crash,
  die_and_load_again,
  hold_answers,
  open_page as open_from,
  stored_titles,
  titles_in,
  typed_back,
} from './page_death.mjs';

const session = browserSession();
const open_page = (url, path, options) => open_from(session, url, path, options);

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
    await until('the thought stored', async () => (await titles_in(again, 'inbox')).length === 1);
    assert.equal(await again.inputValue(box), '');
    assert.deepEqual(await titles_in(again, 'inbox'), ['before kill after kill']);
    await again.context().close();
  });

  test(`${where}'s capture box keeps the focus across a web-process death before anything is typed`, async () => {
    const host = await session.startHost();
    const page = await open_page(host.url, 'index.html', open);
    await page.click(box);
    const again = await die_and_load_again(page);
    await typed_back(again, box, '');
    await again.keyboard.type('after kill');
    await again.keyboard.press('Enter');
    await until('the thought stored', async () => (await titles_in(again, 'inbox')).length === 1);
    assert.deepEqual(await titles_in(again, 'inbox'), ['after kill']);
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

// The shell gives what it held for a page loaded again (a click on a card made as the process
// died) once the page says it is ready: on Home, once its cards are drawn, which come with the
// sidebar's first read.
test('a Home page loaded again is ready for held clicks once its cards are drawn', async () => {
  const host = await session.startHost();
  const page = await open_page(host.url, 'index.html', { home: true });
  await page.waitForSelector('.home-card');
  const release = await hold_answers(page.context(), 'sidebar');
  const again = await die_and_load_again(page);
  await again.bringToFront();
  const ready = again.evaluate(async () => {
    await window.__brindoKeysReady();
    return document.querySelectorAll('.home-card').length;
  });
  await again.waitForTimeout(500);
  release();
  assert.ok((await ready) > 0, 'ready before the cards were drawn');
  await again.context().close();
});

// On a busy machine a list has been drawn more than 3 s after the page's script started: the
// held click waits for the rows however long they take, and a window without the focus learns
// the same (its held input goes once the rows are drawn, focus or not).
test('a list page loaded again is ready for held clicks once its rows are drawn, however late', async () => {
  const host = await session.startHost();
  const page = await open_page(host.url);
  await page.click('.capture input');
  await page.keyboard.type('a row');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.task-list .task');
  const release = await hold_answers(page.context(), 'view');
  const again = await die_and_load_again(page);
  await again.bringToFront();
  const rows_when = (name) =>
    again.evaluate(async (name) => {
      await window[name]();
      return document.querySelectorAll('.task-list .task').length;
    }, name);
  const ready = rows_when('__brindoKeysReady');
  const placed = rows_when('__brindoPlaced');
  await again.waitForTimeout(4000);
  release();
  assert.ok((await ready) > 0, 'ready before the rows were drawn');
  assert.ok((await placed) > 0, 'placed before the rows were drawn');
  await again.context().close();
});

test("after a crash a capture box's text comes back, and a thought sent and not answered is stored alone", async () => {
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
  await typed_back(again, '.capture input', 'call mum');
  await again.keyboard.press('Enter');
  await until('both thoughts stored', async () => (await stored_titles(again)).length === 2);
  assert.deepEqual(await stored_titles(again), ['buy milk', 'call mum']);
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

// On a busy machine the task's read can outlast the whole of what is typed after the click:
// the Enter typed too acts once the title has the text, as it does in the field.
test('an Enter typed after a click on a title, before its editor has opened, saves the title', async () => {
  const host = await session.startHost();
  const page = await open_page(host.url);
  const id = await invoke(page, 'capture', { title: 'Feed the cat' });
  await page.reload();
  const release = await hold_answers(page, 'task');
  await page.click('.task-list .task .task-title');
  await page.keyboard.type(' again');
  await page.keyboard.press('Enter');
  release();
  await until('the title stored', async () => (await invoke(page, 'task', { id })).row.title === 'Feed the cat again');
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

test("the capture window's text comes back focused after a crash, and a thought sent and not answered is stored alone", async () => {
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
  await typed_back(again, field, 'early two');
  await again.keyboard.type('!');
  await again.keyboard.press('Enter');
  await again.waitForFunction(() => localStorage.getItem('brindo.captureDraft') === null);
  assert.deepEqual(await stored_titles(again), ['early one', 'early two!']);
  await again.context().close();
});
