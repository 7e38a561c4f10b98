// A click meant for what the person saw under the pointer can land on a row that has just come
// there: the editor above it closed, a row above it left the list, the list was read again, or
// the press reached the page late (held behind keys typed before it, or taken by a busy page)
// and the list changed after it was made. The list keeps where its rows stood in the frames it
// painted lately, and a press acts on the row that stood at the pressed place all through a
// moment before the person pressed (the press's own time, bridge/press_made.js), wherever the
// click landed: on none when another row stood there within that moment. Places are kept in
// the scrolled content, so that a scroll (the person's doing) moves nothing, and a move of what
// stands above the list does.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { MOST_AGE_MS } from '../../bridge/press_made.js';
import { MOMENT_MS, moment_from_paint } from '../changed_lately.js';

// Frames kept: those painted within KEEP_MS (and the one on screen before them), at most
// KEEP_MOST. As long as a press can be told made before it reaches the page: a busy page has had
// a press 21.6 s after it was made. A press older than the frames kept is refused.
const KEEP_MS = MOST_AGE_MS;
const KEEP_MOST = 256;

// Where the drawn rows of the windowed list `v` stand in the scrolled content: task id ->
// [top, bottom).
function spans_of(items, v) {
  const spans = new Map();
  for (const at of v.getVirtualItems()) {
    const row = items[at.index]?.row;
    if (row) spans.set(row.id, [at.start, at.end]);
  }
  return spans;
}

function same_spans(a, b) {
  if (a.size !== b.size) return false;
  for (const [id, [top, bottom]] of a) {
    const other = b.get(id);
    if (!other || other[0] !== top || other[1] !== bottom) return false;
  }
  return true;
}

// The task a frame showed at the height `y` of the scrolled content, or null.
function task_at(frame, y) {
  for (const [id, [top, bottom]] of frame.spans) if (top <= y && y < bottom) return id;
  return null;
}

// The task a press at `at` (the page's clock) and at the height `y` was aimed at, given the
// painted `frames` (each { spans, moment }, oldest first): the row that stood there in the
// frames on screen from a moment before the press to the press, where no other row stood there
// then (a place that showed no row, and a row that came there, is the person's to aim at: the
// completed ones shown at a click), or null. Undefined when no frame was on screen then (the
// list came after the press).
export function aimed_task(frames, at, y, cut = false) {
  const from = at - MOMENT_MS;
  let seen = [];
  for (const frame of frames) {
    if (frame.moment.at > at) break;
    if (frame.moment.at <= from) seen = [frame];
    else seen.push(frame);
  }
  if (seen.length === 0) return cut ? null : undefined;
  const rows = new Set(seen.map((frame) => task_at(frame, y)).filter((id) => id !== null));
  return rows.size === 1 ? [...rows][0] : null;
}

// Adds the painted `frame` to `kept` ({ frames, cut }) at `now` (the page's clock), and lets go
// of those painted before KEEP_MS (but the one on screen then) and past KEEP_MOST; `cut` tells
// that some were let go.
export function keep_frame(kept, frame, now) {
  kept.frames.push(frame);
  const old = now - KEEP_MS;
  const { frames } = kept;
  while (frames.length > KEEP_MOST || (frames.length > 1 && frames[1].moment.at < old)) {
    frames.shift();
    kept.cut = true;
  }
}

// Whether the task `id` stood in one place in every frame on screen from a moment before `at`
// on, the one drawn and not painted yet among them (`drawn`, or null).
export function stood_still(frames, drawn, at, id) {
  const from = at - MOMENT_MS;
  let seen = [];
  for (const frame of frames) {
    if (frame.moment.at <= from) seen = [frame];
    else seen.push(frame);
  }
  if (drawn) seen.push(drawn);
  const spans = seen.map((frame) => frame.spans.get(id));
  return spans.every((span) => span && span[0] === spans[0][0] && span[1] === spans[0][1]);
}

// Answers `aimed(row, press)`: the row the click that landed on `row` is meant for (`row`
// itself, or the open row that stood there when it was pressed), or null when it is meant for
// none. `press` ({ at, x, y }: when the person made it and where in the window; press_of in
// changed_lately.js) is { at } alone for a click no pointer press began (a key's, the page's):
// it is meant for `row` unless that row moved a moment before. `items` are the
// list's items, `v` its windowed list (use_window.js), `scroller()` the scrolled area.
export function use_slid_rows(items, v, scroller) {
  const state = useRef(null);
  if (!state.current) {
    const s = { frames: [], cut: false, drawn: null, items };
    s.aimed = (row, press) => {
      const area = scroller();
      if (press.y === undefined) return stood_still(s.frames, s.drawn, press.at, row.id) ? row : null;
      if (!area) return row;
      const y = press.y - area.getBoundingClientRect().top + area.scrollTop;
      const id = aimed_task(s.frames, press.at, y, s.cut);
      if (id === undefined || id === row.id) return row;
      const other = s.items.find((item) => item.kind === 'row' && item.row.id === id)?.row;
      return other?.status === 'open' ? other : null;
    };
    state.current = s;
  }
  const s = state.current;
  s.items = items;

  // A draw that moved nothing adds no frame; the draws before a paint are shown by that paint.
  useLayoutEffect(() => {
    const spans = spans_of(items, v);
    const latest = s.drawn ?? s.frames[s.frames.length - 1];
    if (latest && same_spans(latest.spans, spans)) return;
    if (s.drawn) {
      s.drawn.spans = spans;
      return;
    }
    const frame = { spans, moment: null };
    s.drawn = frame;
    moment_from_paint((moment) => {
      frame.moment = moment;
      s.drawn = null;
      keep_frame(s, frame, performance.now());
    });
  });
  return s.aimed;
}
