// The sidebar: the name line with Home and the settings button, the search box, the ten fixed
// entries with their counts, and the projects, contexts and areas.
import { nav_equal } from '../../lib/nav.js';
import { GearIcon, ItemIcon, LIST_ICONS } from '../icons.jsx';

export function SideItem({ nav, target, go, icon, label, count, strong, alert, alertTitle, sub }) {
  const classes = ['side-item'];
  if (sub) classes.push('sub');
  if (nav_equal(nav, target)) classes.push('active');
  return (
    <button class={classes.join(' ')} onClick={() => go(target)}>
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

function ItemGroup({ title, kind, items, nav, go }) {
  if (!items || items.length === 0) return null;
  return (
    <div class="side-group">
      <div class="side-group-head">{title}</div>
      {items.map((item) => (
        <SideItem
          key={item.id}
          sub
          nav={nav}
          target={{ kind, id: item.id }}
          go={go}
          icon={<ItemIcon kind={kind} icon={item.icon} />}
          label={item.name}
          count={item.open}
        />
      ))}
    </div>
  );
}

export function Sidebar({ side, nav, home, go, goHome, search, setSearch, searchRef, onSettings }) {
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
        </button>
      </div>
      <input
        id="search"
        class="search"
        type="search"
        ref={searchRef}
        placeholder={'Search  (Ctrl+F)'}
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
          icon={LIST_ICONS[entry.kind]}
          label={entry.label}
          count={side ? entry.count : 0}
          strong={entry.strong}
          alert={side ? entry.alert : 0}
          alertTitle={entry.alertTitle}
        />
      ))}
      {side && (
        <>
          <ItemGroup title="Projects" kind="project" items={side.projects} nav={current} go={go} />
          <ItemGroup title="Contexts" kind="context" items={side.contexts} nav={current} go={go} />
          <ItemGroup title="Areas" kind="area" items={side.areas} nav={current} go={go} />
        </>
      )}
    </nav>
  );
}
