// Home's cards: the stored card list (synced, in the settings row "home"), what each key shows,
// their colours, and the list operations that the edit mode sends as one undoable change each.
import { list_colors } from './icons.js';
import { FIXED_KINDS } from './nav.js';

// The fixed lists but Reminders, then the Weekly Review.
export const standard_home_cards = Object.freeze([...FIXED_KINDS.filter((kind) => kind !== 'reminders'), 'review']);

export const home_card_labels = Object.freeze({
  inbox: 'Inbox',
  today: 'Today',
  starred: 'Starred',
  next: 'Next Actions',
  waiting: 'Waiting For',
  scheduled: 'Scheduled',
  someday: 'Someday',
  reminders: 'Reminders',
  logbook: 'Logbook',
  review: 'Weekly Review',
});

// Colours of project, area and context cards, used in turn.
export const card_palette = Object.freeze(['#0097a7', '#8d6e63', '#6d8b2f', '#546e7a', '#2e86ab', '#7b5ea7']);

const COUNTED = ['inbox', 'today', 'starred', 'next', 'waiting', 'scheduled', 'someday', 'reminders'];
const ITEM_LISTS = { project: 'projects', area: 'areas', context: 'contexts' };

export const is_list_card = (key) => Object.hasOwn(home_card_labels, key);

// The stored card list: the standard cards unless `home` holds a JSON array, whose text
// elements are kept in order.
export function parse_home_cards(side) {
  const text = side?.home ?? 'null';
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return [...standard_home_cards];
  }
  if (!Array.isArray(value)) return [...standard_home_cards];
  return value.filter((key) => typeof key === 'string');
}

// What one key shows, or null when it is no list key and names no existing item.
export function make_home_card(key, side) {
  if (is_list_card(key)) {
    const card = {
      key,
      dest: { kind: key },
      glyph: true,
      kind: key,
      label: home_card_labels[key],
      color: list_colors[key],
    };
    if (COUNTED.includes(key)) card.count = side?.counts?.[key] ?? 0;
    const overdue = side?.counts?.overdue ?? 0;
    if (key === 'today' && overdue > 0) {
      card.alert = true;
      card.sub = `${overdue} overdue`;
    }
    return card;
  }
  const at = String(key).indexOf(':');
  if (at < 0) return null;
  const kind = key.slice(0, at);
  const id = key.slice(at + 1);
  if (!Object.hasOwn(ITEM_LISTS, kind)) return null;
  const item = (side?.[ITEM_LISTS[kind]] || []).find((entry) => entry.id === id);
  if (!item) return null;
  return { key, dest: { kind, id }, glyph: false, own: !!item.icon, kind, id, label: item.name, count: item.open ?? 0 };
}

// The colour of every item card by key: its place among the stored non-list keys, modulo the
// palette, so that cards of deleted items keep their places and a dragged card its colour.
export function item_card_colors(stored) {
  const colors = new Map();
  stored
    .filter((key) => !is_list_card(key))
    .forEach((key, i) => {
      if (!colors.has(key)) colors.set(key, card_palette[i % card_palette.length]);
    });
  return colors;
}

export const same_cards = (a, b) => a.join(',') === b.join(',');

export const arrange_label = 'Arrange Home';
export const standard_label = 'Standard Home cards';
export const remove_label = (label) => `Remove "${label}" from Home`;
export const add_label = (label) => `Add "${label}" to Home`;

export const without_card = (stored, key) => stored.filter((k) => k !== key);
export const with_card = (stored, key) => [...stored, key];

// The keys the add panel offers: the standard cards, then every project, area and context,
// less those already stored and those that show nothing.
export function card_candidates(stored, side) {
  const keys = [
    ...standard_home_cards,
    ...(side?.projects || []).map((p) => `project:${p.id}`),
    ...(side?.areas || []).map((a) => `area:${a.id}`),
    ...(side?.contexts || []).map((c) => `context:${c.id}`),
  ];
  return keys.filter((key) => !stored.includes(key) && make_home_card(key, side));
}

// A dragged card over another: taken out and put at the index the hovered card had before.
export function move_card(order, dragged, hovered) {
  if (dragged === hovered || !order.includes(hovered) || !order.includes(dragged)) return order;
  const at = order.indexOf(hovered);
  const rest = order.filter((key) => key !== dragged);
  rest.splice(at, 0, dragged);
  return rest;
}
