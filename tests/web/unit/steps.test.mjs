// Steps: the bold label of a title, the order sent after a move and the drag's scrolling.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { move_by_key, move_to_place, one_line, scroll_step, step_label, steps_order, target_place } from '../../../web/src/lib/steps.js';

test('step_label bolds a short leading label ending in ": "', () => {
  for (const [title, bold] of [
    ['Call: the bank', 'Call:'],
    ['Ask about the bill for the flat upstairs: today', null],
    ['Note:x', null],
    ['1. Buy: milk', '1. Buy:'],
    ['Done:', 'Done:'],
    ['Time: 10:30', 'Time:'],
    ['No label here', null],
    [`${'x'.repeat(61)}: y`, null],
  ]) {
    assert.equal(step_label(title)?.bold ?? null, bold, title);
  }
  assert.equal(step_label('Call: the bank').rest, ' the bank');
});

test('the reorder list puts the done steps after the open ones and is sent only on a change', () => {
  assert.deepEqual(steps_order(['b', 'a'], ['d', 'c'], ['a', 'b', 'c', 'd']), ['b', 'a', 'd', 'c']);
  assert.equal(steps_order(['a', 'b'], ['c'], ['a', 'b', 'c']), null);
});

test('moves by key stop at the ends; drags put a step at its place', () => {
  assert.deepEqual(move_by_key(['a', 'b', 'c'], 'c', -1), ['a', 'c', 'b']);
  assert.equal(move_by_key(['a', 'b', 'c'], 'a', -1), null);
  assert.equal(move_by_key(['a', 'b', 'c'], 'c', 1), null);
  assert.deepEqual(move_to_place(['a', 'b', 'c'], 'a', 9), ['b', 'c', 'a']);
  assert.equal(target_place([10, 30, 50], 35), 2);
});

test('the drag scrolls near the band\'s edges, at most 20 px a frame', () => {
  for (const [y, want] of [[300, 0], [60, -3], [0, -18], [-100, -20], [530, 0], [540, 3], [600, 18], [700, 20]]) {
    assert.equal(scroll_step(y, 0, 600), want, String(y));
  }
  assert.equal(one_line('a\nb\r\nc'), 'a b c');
});
