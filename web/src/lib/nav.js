// The main window's navigation state (`Nav`): a view kind, and an id where the kind needs one.

export const FIXED_KINDS = [
  'inbox',
  'today',
  'starred',
  'next',
  'waiting',
  'scheduled',
  'someday',
  'reminders',
  'logbook',
];
export const ITEM_KINDS = ['project', 'area', 'context'];

export function nav_equal(a, b) {
  if (!a || !b) return false;
  return a.kind === b.kind && (a.id ?? '') === (b.id ?? '');
}

// The key of a list's sort and of the help card's reset; every search shares "search".
export function list_key(nav) {
  return nav.kind + (nav.id ?? '');
}

export function sort_list_key(nav) {
  return nav.kind === 'search' ? 'search' : list_key(nav);
}

// The stored navigation; a search, or anything that is not a `Nav`, reads as the Inbox.
export function read_nav(text) {
  try {
    const nav = JSON.parse(text);
    if (nav && typeof nav === 'object' && typeof nav.kind === 'string' && nav.kind !== 'search') {
      return nav.id === undefined ? { kind: nav.kind } : { kind: nav.kind, id: nav.id };
    }
  } catch {
    // fall through to the Inbox
  }
  return { kind: 'inbox' };
}

// Where the capture box of a view puts a new task.
export function capture_placement(nav, today) {
  switch (nav.kind) {
    case 'today':
      return { my_day: today };
    case 'next':
    case 'waiting':
    case 'someday':
    case 'reminders':
      return { list: nav.kind };
    case 'project':
      return { project_id: nav.id };
    case 'area':
      return { area_id: nav.id };
    case 'context':
      return { context_id: nav.id };
    default:
      return {};
  }
}

export const has_capture_box = (kind) => !['logbook', 'scheduled', 'search', 'projects', 'review'].includes(kind);

// Lists that can be reordered by dragging.
export const can_reorder = (kind) =>
  ['inbox', 'today', 'starred', 'next', 'waiting', 'someday', 'reminders', 'context', 'area', 'project'].includes(kind);

// Where a task goes to be found: the `View` kinds, without projects and review.
export const is_list_kind = (kind) => kind !== 'projects' && kind !== 'review';
