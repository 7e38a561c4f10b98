// The Weekly Review's progress: ticking, the stored value, finishing, and the steps' counts.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import {
  all_ticked, finished_review, read_review, review_intro, review_steps, toggle_step, write_review,
} from '../../../web/src/lib/review.js';

const storage = new Map();
globalThis.localStorage = {
  getItem: (k) => (storage.has(k) ? storage.get(k) : null),
  setItem: (k, v) => storage.set(k, String(v)),
  removeItem: (k) => storage.delete(k),
};
beforeEach(() => storage.clear());

test('progress: ticking in order, unticking, the stored text and damaged values', () => {
  let state = read_review();
  assert.deepEqual(state, {});
  state = toggle_step(toggle_step(state, 0), 2);
  write_review(state);
  assert.equal(storage.get('brindo.review'), '{"done":[0,2]}');
  assert.deepEqual(toggle_step({ done: [4, 0, 2], last: 'x' }, 0), { done: [4, 2], last: 'x' });
  for (const bad of ['nope', '[1,2]', 'null', '7']) {
    storage.set('brindo.review', bad);
    assert.deepEqual(read_review(), {}, bad);
  }
});

test('finishing needs all nine; it clears the ticks and notes the time', () => {
  let state = {};
  for (let n = 0; n < 8; n += 1) state = toggle_step(state, n);
  assert.equal(all_ticked(state), false);
  assert.equal(all_ticked(toggle_step(state, 8)), true);
  const now = new Date('2026-03-05T10:00:00Z');
  assert.deepEqual(finished_review(now), { done: [], last: '2026-03-05T10:00:00.000Z' });
  assert.equal(review_intro({}), 'No review finished yet. Work down the list; tick each step when done.');
  assert.match(review_intro({ last: now.toISOString() }), /^Last review finished .*2026\. Work down/);
  assert.equal(review_intro({ last: 'someday' }), 'Last review finished someday. Work down the list; tick each step when done.');
});

test('the steps: counts from the sidebar, stalled projects only, none on the first and last', () => {
  const side = {
    counts: { inbox: 0, next: 4, waiting: 1, scheduled: 2, someday: 3, reminders: 5 },
    projects: [{ stalled: true }, { stalled: false }, { stalled: true }],
  };
  assert.equal(review_steps.length, 9);
  assert.deepEqual(review_steps.map((s) => (s.count ? s.count(side) : null)), [null, 0, 4, 1, 2, 2, 3, 5, null]);
  assert.deepEqual(review_steps.map((s) => s.nav?.kind ?? null), [
    null, 'inbox', 'next', 'waiting', 'projects', 'scheduled', 'someday', 'reminders', null,
  ]);
});
