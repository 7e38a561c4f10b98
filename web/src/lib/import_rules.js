// The import dialog's choices: the options of one list with the rule each sends, the first
// choice from the backend's suggestion, which lists take part, their descriptions, the import
// button's text and the rules sent.
import { compare_text } from './collator.js';

export const context_slug = (name) => `@${String(name).trim().toLowerCase().replace(/\s+/g, '-')}`;

const same_name = (a, b) => String(a).trim().toLowerCase() === String(b).trim().toLowerCase();

// [{key, label, rule, group}] for the list `name`, in the order the select shows them.
export function rule_options(name, suggested, projects) {
  const context = suggested?.as === 'context' && suggested.name ? suggested.name : context_slug(name);
  const own = projects.find((p) => same_name(p, name));
  const options = [
    { key: 'inbox', label: 'Inbox', rule: { as: 'inbox' }, group: 'Lists' },
    { key: 'waiting', label: 'Waiting For', rule: { as: 'waiting' }, group: 'Lists' },
    { key: 'area', label: `Area "${name}"`, rule: { as: 'area', someday: false }, group: 'Lists' },
    { key: 'someday', label: `Area "${name}", Someday`, rule: { as: 'area', someday: true }, group: 'Lists' },
    { key: 'context', label: `Context ${context}`, rule: { as: 'context', name: context }, group: 'Lists' },
    {
      key: `project:${name}`,
      label: own ? `Project "${name}"` : `New project "${name}"`,
      rule: { as: 'project', name },
      group: 'Projects',
    },
  ];
  for (const p of projects) {
    if (same_name(p, name)) continue;
    options.push({ key: `project:${p}`, label: `Project "${p}"`, rule: { as: 'project', name: p }, group: 'Projects' });
  }
  options.push({ key: 'projects', label: 'Each task a new project', rule: { as: 'projects' }, group: 'Projects' });
  options.push({ key: 'skip', label: 'Leave out', rule: { as: 'skip' }, group: null });
  return options;
}

export function option_key_of_rule(rule) {
  if (!rule || typeof rule.as !== 'string') return 'skip';
  if (rule.as === 'area') return rule.someday ? 'someday' : 'area';
  if (rule.as === 'project') return `project:${rule.name ?? ''}`;
  return rule.as;
}

// The names of the active projects, in the locale's order.
export function active_project_names(side) {
  return (side?.projects || [])
    .filter((p) => p.status === 'active')
    .map((p) => p.name)
    .sort(compare_text);
}

export const file_like = (source) => source === 'google' || source === 'apple';

export function takes_part(list, source, empty) {
  return !file_like(source) || list.open > 0 || !!empty;
}

const OWN_LIST_KEYS = ['area', 'someday', 'context', 'project:'];

export function list_description(list, choice, { source, done }) {
  const shown_done = !file_like(source) || done ? list.done : 0;
  const word = file_like(source) ? 'completed' : 'done';
  if (list.open > 0 || !file_like(source)) {
    return `${list.open} open${shown_done > 0 ? ` + ${shown_done} ${word}` : ''}`;
  }
  if (OWN_LIST_KEYS.some((k) => String(choice).startsWith(k))) {
    return shown_done > 0 ? `nothing open: the list + ${shown_done} completed` : 'nothing open: just the list';
  }
  return shown_done > 0 ? `nothing open: ${shown_done} completed` : 'nothing open';
}

export function import_button_text(lists, choices, { source, done, empty, importing }) {
  if (importing) return 'Importing...';
  const counted = lists.filter((l) => takes_part(l, source, empty) && choices[l.name] !== 'skip');
  const open = counted.reduce((n, l) => n + l.open, 0);
  const finished = counted.reduce((n, l) => n + l.done, 0);
  if (file_like(source) && done && finished > 0) return `Import ${open} open + ${finished} completed`;
  return `Import ${open} open ${open === 1 ? 'task' : 'tasks'}`;
}

// {list name: rule} over every list; a list that does not take part is left out.
export function build_rules(lists, choices, { source, empty, projects }) {
  const rules = {};
  for (const list of lists) {
    if (!takes_part(list, source, empty)) {
      rules[list.name] = { as: 'skip' };
      continue;
    }
    const option = rule_options(list.name, list.rule, projects).find((o) => o.key === choices[list.name]);
    const key = choices[list.name] ?? '';
    if (option) rules[list.name] = option.rule;
    else if (key.startsWith('project:')) rules[list.name] = { as: 'project', name: key.slice('project:'.length) };
    else rules[list.name] = { as: 'skip' };
  }
  return rules;
}

// The toast after an import.
export function import_summary(report) {
  const text = `Imported ${report.tasks_open} open tasks, ${report.repeating} repeating, ${report.projects} projects`;
  return report.skipped_existing ? `${text} (${report.skipped_existing} already here)` : text;
}
