// Heights of list items not drawn yet, learnt from those drawn. A row's height depends mostly on
// whether it has a line of chips and on how many lines its title takes, so rows are estimated
// by that shape: the running mean of the drawn rows of the same shape, else of all drawn rows.
// Estimates close to the truth keep the scroll bar's size and place steady while rows are
// measured, and let a jump to the end land there.
const FIRST_GUESS = { row: 48, editor: 320, other: 40 };
// A mean follows the last this many measurements, so that a new text size is learnt quickly.
const MEMORY = 60;

// The shape of a row: whether its meta line shows anything (near enough: the chips the list
// hides are left out) and its title's length in steps of 40 characters.
export function row_shape(row, hide = {}) {
  const chips =
    (row.list === 'waiting' && !!row.waiting_for) ||
    (!!row.project && !hide.project) ||
    (!!row.area && !hide.area) ||
    (row.contexts || []).some((name) => name !== hide.context) ||
    (!!row.due && !hide.today) ||
    !!row.defer_until ||
    (!!row.reminder_at && row.status === 'open') ||
    !!row.repeats ||
    row.steps_total > 0 ||
    !!row.has_notes ||
    !!row.completed_at;
  return `${chips ? 'm' : 'p'}${Math.min(3, Math.floor(String(row.title || '').length / 40))}`;
}

function make_mean() {
  return { n: 0, value: 0 };
}

function learn(mean, size) {
  mean.n = Math.min(mean.n + 1, MEMORY);
  mean.value += (size - mean.value) / mean.n;
}

// `hide()` gives the list's hidden chips at the time of asking.
export function make_estimates(hide) {
  const shapes = new Map();
  const all = { row: make_mean(), head: make_mean() };
  const shape_of = (item) => row_shape(item.row, hide());
  return {
    estimate(item) {
      if (!item) return FIRST_GUESS.row;
      if (item.kind === 'editor') return FIRST_GUESS.editor;
      if (item.kind === 'head') return all.head.n ? Math.round(all.head.value) : FIRST_GUESS.other;
      if (item.kind !== 'row') return FIRST_GUESS.other;
      const mean = shapes.get(shape_of(item));
      if (mean?.n) return Math.round(mean.value);
      return all.row.n ? Math.round(all.row.value) : FIRST_GUESS.row;
    },
    measured(item, size) {
      if (item?.kind === 'head') return learn(all.head, size);
      if (item?.kind !== 'row' || size <= 0) return;
      const shape = shape_of(item);
      if (!shapes.has(shape)) shapes.set(shape, make_mean());
      learn(shapes.get(shape), size);
      learn(all.row, size);
    },
  };
}
