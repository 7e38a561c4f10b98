// The sidebar: the name line with Home and the settings button, the search box, the ten fixed
// entries with their counts, and the projects, contexts and areas.
import { nav_equal } from '../../lib/nav.js';
import { shortcut_hint } from '../../lib/phone.js';
import { position_class, use_drop_target } from './drop_target.js';
import { GearIcon, ListGlyph } from '../icons.jsx';

export function SideItem(props) {
  const { nav, target, go, icon, label, count, strong, alert, alertTitle, sub, drops } = props;
  const { handlers, position } = use_drop_target(drops || {});
  const classes = ['side-item'];
  if (sub) classes.push('sub');
  if (nav_equal(nav, target)) classes.push('active');
  return (
    <button class={classes.join(' ') + position_class(position)} onClick={() => go(target)} {...handlers}>
      <span class="icon">{icon}</span>
      <span class="label">{label}</span>
      {!!alert && (
        <span class="badge alert" title={alertTitle}>
          {alert}
        </span>
      )}
      {!!count && <span class={`badge${strong ? ' strong' : ''}`}>{count}</span>}
    </button>
  );
}

function fixed_entries(counts) {
  const c = counts || {};
  const overdue = c.overdue || 0;
  return [
    { kind: 'inbox', label: 'Inbox', count: c.inbox, strong: true },
    { kind: 'today', label: 'Today', count: overdue ? 0 : c.today, alert: overdue ? c.today : 0, alertTitle: `${overdue} overdue` },
    { kind: 'starred', label: 'Starred', count: c.starred },
    { kind: 'next', label: 'Next Actions', count: c.next },
    { kind: 'waiting', label: 'Waiting For', count: c.waiting },
    { kind: 'scheduled', label: 'Scheduled', count: c.scheduled },
    { kind: 'someday', label: 'Someday/Maybe', count: c.someday },
    { kind: 'reminders', label: 'Reminders', count: c.reminders },
    { kind: 'review', label: 'Weekly Review' },
    { kind: 'logbook', label: 'Logbook' },
  ];
}

// `drops.task(task id, target nav)` takes a task dropped on a fixed entry; `groups` are the
// projects, contexts and areas.
export function Sidebar({ side, nav, home, go, goHome, search, setSearch, searchRef, onSettings, gearMarks, drops, groups }) {
  const task_drop = (target) => ({ on_drop_task: (id) => drops.task(id, target) });
  const current = home ? { kind: 'home' } : nav;
  const on_key = (event) => {
    if (event.key === 'Enter') {
      const text = search.trim();
      if (text) go({ kind: 'search', id: text });
    } else if (event.key === 'Escape') {
      setSearch('');
    }
  };
  return (
    <nav class="sidebar">
      <div class="brand">
        <button class={`brand-home${home ? ' on' : ''}`} title="Home" onClick={goHome}>
          <span class="brand-logo" aria-hidden="true">
            ✔
          </span>
          Brindo
        </button>
        <button class="gear" title="Settings" aria-label="Settings" onClick={onSettings}>
          <GearIcon />
          {gearMarks}
        </button>
      </div>
      <input
        id="search"
        class="search"
        type="search"
        ref={searchRef}
        placeholder={`Search${shortcut_hint('Ctrl+F')}`}
        value={search}
        onInput={(event) => setSearch(event.currentTarget.value)}
        onKeyDown={on_key}
      />
      {fixed_entries(side?.counts).map((entry) => (
        <SideItem
          key={entry.kind}
          nav={current}
          target={{ kind: entry.kind }}
          go={go}
          icon={<ListGlyph kind={entry.kind} />}
          label={entry.label}
          count={side ? entry.count : 0}
          strong={entry.strong}
          alert={side ? entry.alert : 0}
          alertTitle={entry.alertTitle}
          drops={['scheduled', 'review', 'logbook'].includes(entry.kind) ? undefined : task_drop({ kind: entry.kind })}
        />
      ))}
      {side && groups}
    </nav>
  );
}
