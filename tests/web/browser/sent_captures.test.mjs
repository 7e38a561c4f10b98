// A thought sent with Enter from the Inbox's capture box, Home's or the capture window is the
// backend's from then on: kept until the backend has answered it, sent again alone under its
// own task id by the page loaded after its web process died, and never put back into a box or
// joined to what is typed there. Each case runs in the three boxes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession } from '../../../tools/page_host/harness.mjs';
import { die_and_load_again, open_page, stored_titles, typed_back } from './page_death.mjs';

const session = browserSession();

const BOXES = [
  ["the Inbox's capture box", '.capture input', 'index.html', { home: false }],
  ["Home's capture box", '.home .capture input', 'index.html', { home: true }],
  ['the capture window', '.quick-capture input', 'index.html#capture', {}],
];

// Hands each capture the page sends to `answer(route, n)` (n counting from 1). Its `seen`
// resolves once the first one is seen: the page has kept it by then.
async function on_captures(page, answer) {
  let seen;
  const first = new Promise((resolve) => (seen = resolve));
  let n = 0;
  await page.route('**/__host/invoke', async (route) => {
    if (route.request().postDataJSON()?.cmd !== 'capture') return route.continue();
    n += 1;
    seen();
    return answer(route, n);
  });
  return { seen: first };
}
const never = () => new Promise(() => {});
// The backend stores the capture and its answer is lost.
const stored_unanswered = async (route) => {
  await route.fetch();
  return never();
};

async function type_and_send(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

for (const [where, box, path, open] of BOXES) {
  test(`a thought sent from ${where} that died with the page is stored alone and once beside the next one`, async () => {
    const host = await session.startHost();
    const page = await open_page(session, host.url, path, open);
    const sent = await on_captures(page, never); // it never reaches the backend
    await page.click(box);
    await type_and_send(page, 'first thought');
    await sent.seen;
    const again = await die_and_load_again(page);
    await typed_back(again, box, '');
    await type_and_send(again, 'second thought');
    assert.deepEqual(await stored_titles(again), ['first thought', 'second thought']);
    assert.equal(await again.inputValue(box), '');
    await again.context().close();
  });

  test(`of two thoughts sent from ${where}, one stored with its answer lost, each is stored once and none comes back`, async () => {
    const host = await session.startHost();
    const page = await open_page(session, host.url, path, open);
    // The first is stored and its answer lost; the second waits behind it in the page's queue
    // and never reaches the backend.
    const sent = await on_captures(page, stored_unanswered);
    await page.click(box);
    await type_and_send(page, 'buy milk');
    await sent.seen;
    await type_and_send(page, 'call mum');
    const again = await die_and_load_again(page);
    await typed_back(again, box, '');
    // An Enter the shell hands the new page again, or the person's, sends nothing.
    await again.keyboard.press('Enter');
    await type_and_send(again, 'today');
    assert.deepEqual(await stored_titles(again), ['buy milk', 'call mum', 'today']);
    assert.equal(await again.inputValue(box), '');
    await again.context().close();
  });

  test(`a thought from ${where} that the backend refused is sent again alone, never joined to the next`, async () => {
    const host = await session.startHost();
    const page = await open_page(session, host.url, path, open);
    const refused = (route, n) => (n === 1 ? route.fulfill({ json: { err: 'database is locked' } }) : route.continue());
    const sent = await on_captures(page, refused);
    await page.click(box);
    await type_and_send(page, 'first thought');
    await sent.seen;
    // The refusal is shown; the box stays as it is for the next thought.
    const shown = box.includes('quick')
      ? (f) => document.querySelector(f).placeholder === 'database is locked'
      : () => document.querySelector('.error')?.textContent.includes('database is locked');
    await page.waitForFunction(shown, box);
    assert.equal(await page.inputValue(box), '');
    await type_and_send(page, 'second thought');
    assert.deepEqual(await stored_titles(page), ['first thought', 'second thought']);
    assert.equal(await page.inputValue(box), '');
    await page.context().close();
  });
}

test('a box taking back its text keeps the thoughts the other box sent; both are stored after a death', async () => {
  const host = await session.startHost();
  const page = await open_page(session, host.url);
  // Text typed into Home's box stays there while the Inbox shows, and the page dies.
  await page.click('.home-link');
  await page.click('.home .capture input');
  await page.keyboard.type('home thought');
  await page.click('.side-item:has(.label:text-is("Inbox"))');
  await page.waitForSelector('.home', { state: 'detached' });
  const again = await die_and_load_again(page);
  // The page comes back on the Inbox; its box sends a thought that never reaches the backend.
  const sent = await on_captures(again, never);
  await again.click('.capture input');
  await type_and_send(again, 'list thought');
  await sent.seen;
  // Home's box takes back its text, and sends it too.
  await again.click('.home-link');
  await typed_back(again, '.home .capture input', 'home thought');
  await again.keyboard.press('Enter');
  const last = await die_and_load_again(again);
  assert.deepEqual(await stored_titles(last), ['home thought', 'list thought']);
  await last.context().close();
});
