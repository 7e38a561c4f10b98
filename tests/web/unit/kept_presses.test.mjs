// The press number a page reads from its kept records as it starts: the highest of all it is
// given, whichever storage or record gave it first, and never below a press the page has had.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { press_now, pressing, presses_kept, presses_kept_at_start } from '../../../web/src/lib/kept_presses.js';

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
