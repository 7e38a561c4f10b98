// View titles and the hint line under them.

export const VIEW_TITLES = {
  inbox: 'Inbox',
  today: 'Today',
  next: 'Next Actions',
  waiting: 'Waiting For',
  scheduled: 'Scheduled',
  someday: 'Someday/Maybe',
  reminders: 'Reminders',
  starred: 'Starred',
  logbook: 'Logbook',
  projects: 'Projects',
  review: 'Weekly Review',
};

export const VIEW_HINTS = {
  inbox: 'Everything you capture lands here (Ctrl+Alt+Space from any app). Empty it by deciding what each item is.',
  today: 'Due today, overdue, started, and what you picked for today.',
  next: 'Decided, no date: do these when you can. Tasks with a date are in Scheduled; what is on Today is not repeated here.',
  waiting: 'Things others owe you. A date on one is when to follow up.',
  scheduled: 'Every task with a date, earliest first. On its day it is on Today.',
  someday: 'Not now, maybe later. Look through it in the weekly review.',
  reminders:
    'Nudges that pop up at their time, to build a habit. They stay off your other lists. Click ? for how to use them.',
  starred: 'Everything you marked important, from every list.',
  logbook: 'Recently completed. Reopen anything ticked off by mistake.',
};

const ITEM_FALLBACK = { project: 'Project', area: 'Area', context: 'Context' };

// The item of a project, area or context view among the sidebar's lists, or undefined.
export function find_item(side, nav) {
  if (!side) return undefined;
  const list = { project: side.projects, area: side.areas, context: side.contexts }[nav.kind];
  return list?.find((item) => item.id === nav.id);
}

// The title of the shown view; empty before the first sidebar read.
export function view_title(nav, side, project) {
  if (!side) return '';
  if (nav.kind === 'search') return `Search: ${nav.id}`;
  if (nav.kind in ITEM_FALLBACK) {
    const item = find_item(side, nav);
    if (item) return item.name;
    if (nav.kind === 'project' && project && project.id === nav.id) return project.title;
    return ITEM_FALLBACK[nav.kind];
  }
  return VIEW_TITLES[nav.kind] ?? '';
}
