// When a pointer press was made, as the shell tells it, and which row a press was aimed at from
// the list's painted frames.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MOST_AGE_MS, TOLD_FOR_MS, make_press_made } from '../../../web/src/bridge/press_made.js';
import { aimed_task, keep_frame, stood_still } from '../../../web/src/components/list/slid_rows.js';

test("the told time goes to the next press alone, on the page's clock; a press not told keeps its own stamp", () => {
  let page = 1000; // the page's clock
  let wall = 5_000_000; // the wall clock
  const press = make_press_made({ now: () => page, wall: () => wall });
  press.made(wall - 400); // made 400 ms before the telling
  page += 600; // the press comes 600 ms after the telling, the wall clock moving alike
  wall += 600;
  assert.equal(press.pressed(page), 600);
  assert.equal(press.pressed(page + 5), page + 5, 'a second press was told nothing');
  press.made(wall + 50); // a wall clock put back: never later than the press
  assert.equal(press.pressed(page), page);
  press.made(wall - 400);
  assert.equal(press.pressed(page + MOST_AGE_MS), page + MOST_AGE_MS, 'a told time far too old is none');
  press.made(Number.NaN);
  assert.equal(press.pressed(page), page);
  press.made(wall - 400);
  page += TOLD_FOR_MS; // a telling whose press never came goes to no later press
  assert.equal(press.pressed(page), page);
  press.made(wall - 400); // whether the shell told it, for how late the page had the press
  assert.deepEqual(press.taken(page), { at: page - 400, told: true });
  assert.deepEqual(press.taken(page), { at: page, told: false });
});

// Frames of rows 40 px high: `order` top to bottom, painted at `at`.
const frame = (at, order) => ({
  moment: { at },
  spans: new Map(order.map((id, i) => [id, [i * 40, i * 40 + 40]])),
});

test('a press is aimed at the row that stood at its place all through a moment before it was made', () => {
  const frames = [frame(0, ['a', 'b', 'c', 'd']), frame(914, ['b', 'c', 'd'])];
  const at_b = 60; // the second row's place
  const cases = [
    // [the press made at, aimed at]
    [600, 'b'], // before a left: b stood there, wherever the click lands
    [1028, null], // 114 ms after c slid there: none
    [1300, 'c'], // c stood there for more than a moment
    [914, null], // the frame that moved it was on screen already
  ];
  for (const [at, want] of cases) assert.equal(aimed_task(frames, at, at_b), want, `pressed at ${at}`);
  assert.equal(aimed_task(frames, 600, 400), null, 'below the rows: none');
  const shown = [frame(0, ['a']), frame(500, ['a', 'b'])]; // b shown where no row stood
  assert.equal(aimed_task(shown, 600, at_b), 'b', 'a row come where none stood is aimed at');
  assert.equal(aimed_task(frames, -50, at_b), undefined, 'before any frame: not known');
});

// A busy page has had a press 21.6 s after it was made, behind keys and a capture: the frames
// on screen then are still kept, and where they are not (the history cut short), the press is
// refused, never aimed at the row that slid there since.
test('a press the page has long after it was made is aimed by the frames of its time, or refused', () => {
  const at_b = 60;
  const kept = { frames: [], cut: false };
  keep_frame(kept, frame(0, ['a', 'b', 'c']), 0);
  keep_frame(kept, frame(2000, ['b', 'c']), 2000); // a ticked and gone
  for (let t = 2500; t <= 23000; t += 500) keep_frame(kept, frame(t, t % 1000 ? ['b', 'c'] : ['b', 'c', 'x']), t);
  assert.equal(aimed_task(kept.frames, 1000, at_b, kept.cut), 'b', 'pressed before a left: b');
  const many = { frames: [], cut: false };
  keep_frame(many, frame(0, ['a', 'b', 'c']), 0);
  for (let i = 1; i <= 400; i++)
    keep_frame(many, frame(1000 + i * 10, i % 2 ? ['b', 'c'] : ['b', 'c', 'x']), 1000 + i * 10);
  assert.equal(many.cut, true);
  assert.equal(aimed_task(many.frames, 500, at_b, many.cut), null, 'its frames let go: refused');
  assert.equal(aimed_task([frame(2000, ['b', 'c'])], 500, at_b), undefined, 'the list came after the press');
});

test("a click no press began is the row's own unless the row moved a moment before", () => {
  const frames = [frame(0, ['a', 'b', 'c']), frame(914, ['b', 'c'])];
  assert.equal(stood_still(frames, null, 1000, 'c'), false, 'c moved up 86 ms before');
  assert.equal(stood_still(frames, null, 1300, 'c'), true);
  assert.equal(stood_still(frames, frame(null, ['c']), 1300, 'c'), false, 'a frame drawn since moved it');
});
