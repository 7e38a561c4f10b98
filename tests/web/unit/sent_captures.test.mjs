// A thought sent with Enter is kept, under its own task id, until the backend has it: sent again
// alone under the same id after a page's end or a refusal, in the order of the Enters, and the
// thoughts an earlier build kept as sent are taken over at an upgrade.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  RETRY_FIRST_MS,
  RETRY_MOST_MS,
  kept_captures,
  make_capture_sender,
  take_over_older,
} from '../../../web/src/lib/sent_captures.js';
import { pressing } from '../../../web/src/lib/kept_presses.js';
import { fake_storage } from './fake_storage.mjs';

const ID1 = '0b6e7a1c-3f2d-4c55-9a1e-2d4f6b8c0e12';
const ID2 = '7f3e2d1c-0b9a-4887-a665-544332211000';

test("an earlier build's kept thoughts are kept as this one keeps them, once, and the box keeps its text", () => {
  const session = fake_storage();
  const lasting = fake_storage();
  globalThis.localStorage = lasting;
  const box = { where: 'home', text: 'half typed', sending: [{ text: 'call mum', id: ID1 }, 'buy milk', ''], at: 5 };
  lasting.setItem('brindo.captureBox', JSON.stringify(box));
  session.setItem(
    'brindo.captureBox',
    JSON.stringify({ where: 'home', text: '', sending: [{ text: 'call mum', id: ID1 }] }),
  );
  lasting.setItem('brindo.captureSending', JSON.stringify([{ text: 'from the window', id: ID2 }, 'older']));

  take_over_older('main', { session, lasting });
  take_over_older('main', { session, lasting });
  const main = kept_captures(['list', 'home']);
  assert.deepEqual(
    main.map((sent) => [sent.text, sent.where, sent.placement]),
    [
      ['call mum', 'home', null],
      ['buy milk', 'home', null],
    ],
  );
  assert.equal(main[0].id, ID1);
  assert.match(main[1].id, /^[0-9a-f-]{36}$/);
  assert.deepEqual(JSON.parse(lasting.getItem('brindo.captureBox')), { where: 'home', text: 'half typed', at: 5 });
  assert.equal(session.getItem('brindo.captureBox'), null);
  assert.deepEqual(kept_captures(['window']), []);

  take_over_older('capture', { session, lasting });
  assert.deepEqual(
    kept_captures(['window']).map((sent) => sent.text),
    ['from the window', 'older'],
  );
  assert.equal(kept_captures(['window'])[0].id, ID2);
  assert.equal(lasting.getItem('brindo.captureSending'), null);
});

// A sender whose captures are answered by hand: `calls` holds each call, with its `answer(v)`;
// `timers` each timer set, with `cleared` once it was cleared. `now` stands in for the clock.
function sender_at_hand(wheres, { now } = {}) {
  const timers = [];
  const calls = [];
  const sender = make_capture_sender({
    wheres,
    settle: () => Promise.resolve(),
    set_timeout: (fn, ms) => timers.push({ fn, ms, cleared: false }),
    clear_timeout: (id) => {
      if (id) timers[id - 1].cleared = true;
    },
    ...(now ? { now } : {}),
    capture: (sent, { retry }) =>
      new Promise((answer) => calls.push({ id: sent.id, text: sent.text, placement: sent.placement, retry, answer })),
  });
  return { sender, calls, timers };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const texts = (list) => list.map((sent) => sent.text);

test('a refused thought stays kept and goes again alone, before the next one and after a pause', async () => {
  globalThis.localStorage = fake_storage();
  const { sender, calls, timers } = sender_at_hand(['list', 'home']);
  const first = sender.send('list', 'first thought', { list: 'next' });
  const second = sender.send('home', 'second thought', {});
  assert.deepEqual(texts(calls), ['first thought', 'second thought']);
  calls[0].answer(null); // refused
  calls[1].answer(true);
  assert.equal(await first, null);
  assert.equal(await second, true);
  assert.deepEqual(texts(kept_captures(['list', 'home'])), ['first thought']);

  // The next Enter sends the refused one again first, alone, under its id and placement.
  sender.send('list', 'third thought');
  assert.deepEqual(
    calls.slice(2).map((c) => [c.text, c.retry]),
    [
      ['first thought', true],
      ['third thought', false],
    ],
  );
  assert.equal(calls[2].id, calls[0].id);
  assert.deepEqual(calls[2].placement, { list: 'next' });
  calls[2].answer(null);
  calls[3].answer(true);
  await settle();
  // The pause is up: it goes again, and once stored nothing is kept.
  assert.equal(timers.at(-1).ms, RETRY_FIRST_MS);
  timers.at(-1).fn();
  assert.deepEqual([calls[4].text, calls[4].id], ['first thought', calls[0].id]);
  calls[4].answer(false); // the backend had it already
  await settle();
  assert.deepEqual(kept_captures(['list', 'home']), []);
});

test("a page started again sends the dead page's thoughts alone, once each, and another window's not at all", async () => {
  globalThis.localStorage = fake_storage();
  const dead = sender_at_hand(['list', 'home']);
  dead.sender.send('list', 'buy milk');
  dead.sender.send('home', 'call mum');
  sender_at_hand(['window']).sender.send('window', 'from the window');

  const again = sender_at_hand(['list', 'home']);
  again.sender.resend_kept();
  again.sender.resend_kept(); // on their way already: not sent twice
  assert.deepEqual(texts(again.calls), ['buy milk', 'call mum']);
  assert.deepEqual(
    again.calls.map((c) => c.id),
    dead.calls.map((c) => c.id),
  );
  // An answer for a thought whose record is gone removes no other.
  localStorage.removeItem(`brindo.sentCapture.${again.calls[0].id}`);
  again.calls[0].answer(true);
  await settle();
  assert.deepEqual(texts(kept_captures(['list', 'home'])), ['call mum']);
  assert.deepEqual(texts(kept_captures(['window'])), ['from the window']);
});

test('a thought kept as sent carries the number of the press its Enter was', async () => {
  globalThis.localStorage = fake_storage();
  const { sender, calls } = sender_at_hand(['list']);
  pressing(77);
  const sent = sender.send('list', 'with its press', null);
  assert.deepEqual(
    kept_captures(['list']).map(({ text, press }) => [text, press]),
    [['with its press', 77]],
  );
  calls[0].answer(true);
  await sent;
  assert.deepEqual(kept_captures(['list']), []);
});

// The retry timers still set (neither run nor cleared).
const waiting = (timers) => timers.filter((t) => !t.cleared && !t.ran);
const run = (timer) => {
  timer.ran = true;
  timer.fn();
};

test('a thought refused again and again in one page waits twice as long each time, a minute at most, one wait at a time', async () => {
  globalThis.localStorage = fake_storage();
  const { sender, calls, timers } = sender_at_hand(['list']);
  const first = sender.send('list', 'refused');
  const second = sender.send('list', 'refused too');
  // Refused by an answer, by a failed call and by a call that throws: each is kept.
  calls[0].answer(null);
  calls[1].answer(Promise.reject(new Error('store not writable')));
  assert.equal(await first, null);
  assert.equal(await second, null);
  assert.equal(waiting(timers).length, 1, 'two refusals, one wait');

  const pauses = [];
  for (let round = 0; round < 8; round += 1) {
    const [timer] = waiting(timers);
    pauses.push(timer.ms);
    const before = calls.length;
    run(timer);
    // Both go again, alone, under their ids, in the order of their Enters.
    assert.deepEqual(
      calls.slice(before).map((c) => [c.text, c.id, c.retry]),
      [
        ['refused', calls[0].id, true],
        ['refused too', calls[1].id, true],
      ],
    );
    calls[before].answer(null);
    calls[before + 1].answer(undefined);
    await settle();
    assert.equal(waiting(timers).length, 1, `round ${round}: one wait`);
  }
  assert.deepEqual(pauses, [2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000]);
  assert.equal(RETRY_MOST_MS, 60000);

  // Stored at last: the pause starts again from its first length at the next refusal.
  const [timer] = waiting(timers);
  const before = calls.length;
  run(timer);
  calls[before].answer(true);
  calls[before + 1].answer(false);
  await settle();
  assert.deepEqual(kept_captures(['list']), []);
  assert.equal(waiting(timers).length, 0);
  sender.send('list', 'once more').catch(() => {});
  calls.at(-1).answer(null);
  await settle();
  assert.deepEqual(
    waiting(timers).map((t) => t.ms),
    [RETRY_FIRST_MS],
  );
});

test('a capture whose call throws is kept and goes again in the same page', async () => {
  globalThis.localStorage = fake_storage();
  const timers = [];
  const seen = [];
  let refuse = true;
  const sender = make_capture_sender({
    wheres: ['window'],
    settle: () => Promise.resolve(),
    set_timeout: (fn, ms) => timers.push({ fn, ms }),
    clear_timeout: () => {},
    capture: (sent) => {
      seen.push(sent.text);
      if (refuse) throw new Error('no bridge');
      return true;
    },
  });
  assert.equal(await sender.send('window', 'typed in the window'), null);
  assert.deepEqual(texts(kept_captures(['window'])), ['typed in the window']);
  refuse = false;
  timers.at(-1).fn();
  await settle();
  assert.deepEqual(seen, ['typed in the window', 'typed in the window']);
  assert.deepEqual(kept_captures(['window']), []);
});

test('Enters in one millisecond keep their order, however the storage lists their records', async () => {
  globalThis.localStorage = fake_storage();
  const { sender } = sender_at_hand(['list'], { now: () => 1700000000000 });
  const typed = Array.from({ length: 24 }, (_, i) => `thought ${i + 1}`);
  for (const text of typed) sender.send('list', text);
  // A web view lists its storage's keys in an order of its own: here by the ids, which are random.
  const items = [...localStorage.items].sort(([a], [b]) => (a < b ? -1 : 1));
  assert.notDeepEqual(
    items.map(([key]) => key),
    [...localStorage.items.keys()],
  );
  globalThis.localStorage = fake_storage();
  for (const [key, value] of items) localStorage.setItem(key, value);

  assert.deepEqual(texts(kept_captures(['list'])), typed);
  const again = sender_at_hand(['list']);
  again.sender.resend_kept();
  assert.deepEqual(texts(again.calls), typed);
});
