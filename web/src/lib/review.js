// The Weekly Review: its nine steps, and this device's progress in "brindo.review"
// ({done: ticked step numbers 0 to 8, last: when the last review was finished}).
import { read_pref, write_pref } from './prefs.js';

export const REVIEW_KEY = 'brindo.review';

const stalled = (side) => (side?.projects || []).filter((p) => p.stalled).length;
const counted = (field) => (side) => side?.counts?.[field] ?? 0;

// A step that opens a list and counts what is in it.
const list_step = (title, what, kind, count = counted(kind)) => ({ title, what, nav: { kind }, count });

export const review_steps = [
  {
    title: 'Collect loose ends',
    what: 'Paper, notes, email, voicemail, your head. Capture everything into the Inbox.',
  },
  list_step(
    'Empty the Inbox',
    'For each item: what is it, is it actionable? Do it (under 2 minutes), move it to Next, Waiting, Someday, a project, or delete it.',
    'inbox',
  ),
  list_step('Review Next Actions', 'Tick off what is done. Is every action still the very next physical step?', 'next'),
  list_step('Review Waiting For', 'Chase anything overdue. Tick off what has arrived.', 'waiting'),
  list_step(
    'Review Projects',
    "Every active project needs at least one next action. Projects marked 'no next action' are stalled.",
    'projects',
    stalled,
  ),
  list_step('Look ahead', 'What is due or starting soon? Anything to prepare?', 'scheduled'),
  list_step(
    'Review Someday/Maybe',
    'Activate anything whose time has come. Delete what no longer interests you.',
    'someday',
  ),
  list_step(
    'Review Reminders',
    'A habit that has stuck no longer needs its reminder: delete it. Building a new one? Add a reminder for it.',
    'reminders',
  ),
  {
    title: 'Get creative',
    what: 'Any new projects or ideas? Capture them.',
  },
];

// The stored progress; anything missing or unreadable counts as {}.
export function read_review() {
  try {
    const value = JSON.parse(read_pref(REVIEW_KEY));
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

export function write_review(state) {
  write_pref(REVIEW_KEY, JSON.stringify(state));
}

export const ticked = (state) => (Array.isArray(state.done) ? state.done : []);

// The progress with step `n` ticked or unticked; `last` unchanged.
export function toggle_step(state, n) {
  const done = ticked(state);
  const next = done.includes(n) ? done.filter((x) => x !== n) : [...done, n];
  return state.last === undefined ? { done: next } : { done: next, last: state.last };
}

export const all_ticked = (state) => review_steps.every((_, n) => ticked(state).includes(n));

export const finished_review = (now = new Date()) => ({ done: [], last: now.toISOString() });

// The first line: when the last review was finished, or that none was.
export function review_intro(state) {
  const tail = ' Work down the list; tick each step when done.';
  if (!state.last) return `No review finished yet.${tail}`;
  const date = new Date(state.last);
  const text = Number.isNaN(date.getTime())
    ? String(state.last)
    : date.toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
  return `Last review finished ${text}.${tail}`;
}
