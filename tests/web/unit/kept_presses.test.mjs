// The press number a page reads from its kept records as it starts: the highest of all it is
// given, whichever storage or record gave it first, and never below a press the page has had.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  giving,
  keep_later,
  key_event,
  keys_had,
  press_now,
  press_kept,
  pressing,
  presses_kept,
  presses_kept_at_start,
} from '../../../web/src/lib/kept_presses.js';

test('the kept press read at page start is the highest given, and the latest press never goes back', () => {
  // The main window reads its records, then its kept thoughts; the capture window its draft.
  for (const press of [30, 12, Number.NaN, undefined, 30, 45, 7]) presses_kept(press);
  assert.equal(presses_kept_at_start(), 45);
  assert.equal(press_now(), 45);
  pressing(46);
  presses_kept(40);
  assert.equal(press_now(), 46);
  assert.equal(presses_kept_at_start(), 45);
});

const pending = (promise) =>
  Promise.race([promise.then(() => 'answered'), new Promise((r) => setImmediate(() => r('waiting')))]);
const key = (type) => key_event({ isTrusted: true, type });

test('keys given in one go: each press takes its number as it comes, the kept text is written once after the last', async () => {
  const writes = [];
  giving([50, 51], 4);
  keep_later('box', () => writes.push(`box at ${press_now()}`));
  key('keydown');
  assert.equal(press_now(), 50);
  keep_later('box', () => writes.push(`box again at ${press_now()}`));
  key('keyup');
  key('keydown');
  assert.equal(press_now(), 51);
  key_event({ isTrusted: false, type: 'keydown' }); // the page's own: neither counted nor numbered
  const had = keys_had();
  assert.equal(await pending(had), 'waiting');
  key('keyup');
  assert.deepEqual(writes, []);
  await new Promise((r) => setTimeout(r, 5));
  // The last write of each record, with the latest press; the shell is answered after it.
  assert.deepEqual(writes, ['box again at 51']);
  assert.equal(await pending(had), 'answered');
  // With no keys being given a record is written at once.
  keep_later('box', () => writes.push('now'));
  assert.deepEqual(writes, ['box again at 51', 'now']);
});

test('a record written at the last key of a batch is not overwritten by an older one waiting', async () => {
  const box = [];
  giving([60, 61], 2);
  key('keydown'); // 60: the text it made waits
  const typed_60 = `text of ${press_now()}`;
  keep_later('box', () => box.push(typed_60));
  key('keydown'); // 61, the last: the text it made is written at once
  const typed_61 = `text of ${press_now()}`;
  keep_later('box', () => box.push(typed_61));
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(box, ['text of 61']);
});

test('keys named while earlier ones are still coming take their numbers in order, behind theirs', async () => {
  const writes = [];
  giving([70, 71], 4);
  key('keydown');
  assert.equal(press_now(), 70);
  const first = keys_had(); // asked after the four named so far
  // The next keys are named before the rest of the first have come.
  giving([72], 2);
  key('keyup');
  key('keydown');
  assert.equal(press_now(), 71);
  const typed_71 = `text of ${press_now()}`;
  keep_later('box', () => writes.push(typed_71));
  key('keyup');
  await new Promise((r) => setTimeout(r, 5));
  assert.equal(await pending(first), 'answered');
  // The kept text waits for the last key named.
  const second = keys_had();
  assert.deepEqual(writes, []);
  key('keydown');
  assert.equal(press_now(), 72);
  key('keyup');
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(writes, ['text of 71']);
  assert.equal(await pending(second), 'answered');
});

// The shell forgets a press once the page says its kept text holds it: the text it wrote, still
// waiting for the rest of its batch, goes to the storage before the answer, or a death right
// after would lose it and the shell would not give it again.
test('a press asked after is written before the answer, though keys named after it are still coming', async () => {
  const writes = [];
  giving([80], 2);
  key('keydown');
  giving([81], 2);
  const typed_80 = `text of ${press_now()}`;
  keep_later('box', () => writes.push(typed_80));
  key('keyup');
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(writes, []);
  assert.equal(await press_kept(80), 80);
  assert.deepEqual(writes, ['text of 80']);
  key('keydown');
  const typed_81 = `text of ${press_now()}`;
  keep_later('box', () => writes.push(typed_81));
  key('keyup');
  await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(writes, ['text of 80', 'text of 81']);
});
