// List sorts: "mine" (the backend's order) or one of six orders the page computes, each
// reversible, stored per device and per list under "brindo.sort.{list key}".
import { compare_titles } from './collator.js';
import { pref_keys, read_pref, remove_pref, write_pref } from './prefs.js';

export const default_sort = Object.freeze({ by: 'mine', rev: false });

export const sort_names = {
  mine: 'My order',
  due: 'Due date',
  start: 'Start date',
  starred: 'Starred first',
  created: 'Date created',
  completed: 'Completed date',
  title: 'A to Z',
};
export const SORT_KEYS = Object.keys(sort_names);

const SORT_PREFIX = 'brindo.sort.';
const sort_key = (list) => `${SORT_PREFIX}${list}`;

export function read_sort(list) {
  try {
    const stored = JSON.parse(read_pref(sort_key(list)));
    if (stored && SORT_KEYS.includes(stored.by)) return { by: stored.by, rev: stored.rev === true };
  } catch {
    // the default
  }
  return default_sort;
}

export function write_sort(list, sort) {
  if (sort.by === 'mine') remove_pref(sort_key(list));
  else write_pref(sort_key(list), JSON.stringify({ by: sort.by, rev: !!sort.rev }));
}

// Every stored sort other than "mine", by list key: what the window's store starts with.
export function read_sorts() {
  const sorts = {};
  for (const key of pref_keys(SORT_PREFIX)) {
    const list = key.slice(SORT_PREFIX.length);
    const sort = read_sort(list);
    if (sort.by !== 'mine') sorts[list] = sort;
  }
  return sorts;
}

export { compare_titles };
const compare_text = (a, b) => a.localeCompare(b);

const OPTIONAL_FIELD = { due: 'due', start: 'defer_until', completed: 'completed_at' };

function comparator(by, d) {
  if (by in OPTIONAL_FIELD) {
    const field = OPTIONAL_FIELD[by];
    const sign = by === 'completed' ? -d : d;
    return (a, b) => {
      const x = a[field] || '';
      const y = b[field] || '';
      if (!x && !y) return 0;
      if (!x) return 1;
      if (!y) return -1;
      return sign * compare_text(x, y);
    };
  }
  if (by === 'starred') return (a, b) => d * ((b.important ? 1 : 0) - (a.important ? 1 : 0));
  if (by === 'created') return (a, b) => d * compare_text(b.created_at || '', a.created_at || '');
  if (by === 'title') return (a, b) => d * compare_titles(a.title ?? a.name, b.title ?? b.name);
  return () => 0;
}

// The rows in the sort's order as a new array; ties keep the backend's order.
export function sort_rows(rows, sort) {
  if (!sort || sort.by === 'mine') return rows;
  const compare = comparator(sort.by, sort.rev ? -1 : 1);
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => compare(a.row, b.row) || a.index - b.index)
    .map((entry) => entry.row);
}

// What the sort menu of a view offers, and the name of its own order.
export function sort_options(kind) {
  const drag = 'My order (drag)';
  switch (kind) {
    case 'scheduled':
      return { options: ['mine', 'starred', 'created', 'title'], fixed: 'By date' };
    case 'logbook':
      return { options: ['mine', 'due', 'created', 'title'], fixed: 'Newest first' };
    case 'search':
      return { options: ['mine', 'due', 'starred', 'created', 'completed', 'title'], fixed: 'Best match' };
    case 'projects':
      return { options: ['mine', 'title', 'created'], fixed: drag };
    default:
      return { options: SORT_KEYS, fixed: drag };
  }
}
