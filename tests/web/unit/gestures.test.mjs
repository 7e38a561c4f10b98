// The phone's gestures: when a touch becomes a swipe, which action a swipe runs, the edge swipe
// and the pull-down that lead Home.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { drag_state } from '../../../web/src/lib/drag_state.js';
import {
  is_edge_swipe,
  pull_down_end,
  pull_down_move,
  swipe_action,
  swipe_offset,
  swipe_step,
} from '../../../web/src/lib/gestures.js';

test('a touch becomes a swipe, a scroll or waits', () => {
  for (const [dx, dy, step] of [
    [13, 0, 'swipe'],
    [-20, 13, 'swipe'],
    [20, 14, 'drop'],
    [5, 13, 'drop'],
    [10, 5, 'wait'],
  ]) {
    assert.equal(swipe_step(dx, dy), step, `${dx},${dy}`);
  }
});

test('swipe offsets and actions', () => {
  assert.equal(swipe_offset(-50, false, true), 0);
  assert.equal(swipe_offset(50, true, false), 0);
  assert.equal(swipe_offset(-50, true, false), -50);
  for (const [offset, action] of [
    [-85, null],
    [-90, 'left'],
    [79, null],
    [80, 'right'],
  ]) {
    assert.equal(swipe_action(offset), action);
  }
});

test('the edge swipe', () => {
  assert.equal(is_edge_swipe({ x: 10, y: 100 }, { x: 100, y: 140 }), true);
  assert.equal(is_edge_swipe({ x: 30, y: 100 }, { x: 150, y: 100 }), false);
  assert.equal(is_edge_swipe({ x: 10, y: 100 }, { x: 100, y: 170 }), false);
  assert.equal(is_edge_swipe({ x: 10, y: 100 }, { x: 80, y: 100 }), false);
});

test('the pull-down: far enough, straight enough, fast enough, and no drag', () => {
  const start = (ms_ago) => ({ x: 100, y: 100, at: Date.now() - ms_ago });
  const end = (x, y) => ({ changedTouches: [{ clientX: x, clientY: y }] });
  assert.equal(pull_down_end(start(100), end(110, 200)), true);
  assert.equal(pull_down_end(start(100), end(100, 180)), false);
  assert.equal(pull_down_end(start(100), end(160, 200)), false);
  assert.equal(pull_down_end(start(800), end(100, 200)), false);
  assert.equal(pull_down_end(null, end(100, 200)), false);
  globalThis.document = { body: { classList: { contains: () => false } } };
  drag_state.taskId = 't1';
  assert.equal(pull_down_move(start(0)), null);
  drag_state.taskId = null;
  assert.notEqual(pull_down_move(start(0)), null);
});
