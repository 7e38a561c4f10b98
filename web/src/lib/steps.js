// The logic of a task's steps: the bold label of a title, the order sent after a move, moving
// by the keys or the pointer, and the speed of the automatic scrolling during a drag.

// A leading "label:" of at most five words (after an optional "2. "), shown in bold.
const LABEL = /^( *\d+\. +)?([^:\r\n]{1,60}):(?= |$)/;

// {bold, rest} when the title has such a label, else null.
export function step_label(title) {
  const m = LABEL.exec(String(title ?? ''));
  if (!m) return null;
  if (m[2].trim().split(/ +/).length > 5) return null;
  return { bold: m[0], rest: String(title).slice(m[0].length) };
}

// The id list `reorder_steps` gets: open ones in their new order, then the done ones as shown;
// null when it equals the stored order.
export function steps_order(open_ids, done_ids, stored_ids) {
  const ids = [...open_ids, ...done_ids];
  const same = ids.length === stored_ids.length && ids.every((id, i) => id === stored_ids[i]);
  return same ? null : ids;
}

// `ids` with `id` moved to `place` (a place past the end puts it last).
export function move_to_place(ids, id, place) {
  const rest = ids.filter((x) => x !== id);
  rest.splice(Math.min(Math.max(place, 0), rest.length), 0, id);
  return rest;
}

// One place up (-1) or down (+1); null when there is no such place.
export function move_by_key(ids, id, delta) {
  const at = ids.indexOf(id);
  const to = at + delta;
  if (at < 0 || to < 0 || to >= ids.length) return null;
  return move_to_place(ids, id, to);
}

// How many of the other rows' vertical middles lie above y.
export const target_place = (middles, y) => middles.filter((m) => m < y).length;

// Pixels to scroll this frame with the pointer at y in a visible band [top, bottom].
export function scroll_step(y, top, bottom) {
  let speed = 0;
  if (y < top + 70) speed = -(top + 70 - y) / 4;
  else if (y > bottom - 70) speed = (y - bottom + 70) / 4;
  if (speed === 0) return 0;
  return Math.sign(speed) * Math.min(20, Math.ceil(Math.abs(speed)));
}

// Line breaks typed or pasted into the new-step field become blanks.
export const one_line = (text) => String(text).replace(/\r\n|[\r\n]/g, ' ');
