// The page's count of the pointer presses and releases it has had, which the shell waits on
// before it gives the keys typed after one.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { BOUND_MS, make_pointer_seen } from '../../../web/src/bridge/pointer_seen.js';

// Timers the test fires by hand.
function fixture() {
  const timers = new Map();
  let next = 0;
  const set_timeout = (fn, ms) => (timers.set(++next, { fn, ms }), next);
  const clear_timeout = (id) => timers.delete(id);
  const fire = () => {
    for (const [id, { fn }] of [...timers]) {
      timers.delete(id);
      fn();
    }
  };
  return { ...make_pointer_seen({ set_timeout, clear_timeout }), timers, fire };
}
const state = (promise) =>
  Promise.race([promise.then(() => 'answered'), new Promise((r) => setImmediate(() => r('waiting')))]);

test('the answer waits for the press the shell counted, and comes at once for one already had', async () => {
  const { pressed, seen, timers } = fixture();
  const first = seen(1);
  assert.equal(await state(first), 'waiting');
  pressed();
  assert.equal(await state(first), 'answered');
  assert.equal(timers.size, 0, 'its bound is cleared');
  pressed();
  assert.equal(await state(seen(2)), 'answered');
});

test('a press the page is slow to have is answered at the bound, and counts when it comes', async () => {
  const { pressed, seen, timers, fire } = fixture();
  const slow = seen(1);
  assert.equal([...timers.values()][0].ms, BOUND_MS);
  fire();
  assert.equal(await state(slow), 'answered');
  // The next click waits for its own press, not for the late one.
  const next = seen(2);
  pressed();
  assert.equal(await state(next), 'waiting');
  pressed();
  assert.equal(await state(next), 'answered');
});
