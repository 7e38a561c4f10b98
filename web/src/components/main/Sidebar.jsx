// The sidebar: the name line with Home and the settings button, the search box, the ten fixed
// entries with their counts, and the projects, contexts and areas.
import { nav_equal } from '../../lib/nav.js';
import { shortcut_hint } from '../../lib/phone.js';
import { position_class, use_drop_target } from '../drop_target.js';
import { memo } from 'preact/compat';
import { useMemo } from 'preact/hooks';
import { AppLogo, GearIcon, ListGlyph } from '../icons.jsx';

// One fixed entry; drawn again only when its own inputs change, so a refresh that changed one
// count redraws that entry alone.
export const SideItem = memo(function SideItem(props) {
  const { kind, active, go, label, count, strong, alert, alertTitle, sub, onDropTask } = props;
  const { handlers, position } = use_drop_target(onDropTask ? { on_drop_task: onDropTask } : {});
  const classes = ['side-item'];
  if (sub) classes.push('sub');
  if (active) classes.push('active');
  return (
    <button class={classes.join(' ') + position_class(position)} onClick={() => go({ kind })} {...handlers}>
      <span class="icon">
        <ListGlyph kind={kind} />
      </span>
      <span class="label">{label}</span>
      {!!alert && (
        <span class="badge alert" title={alertTitle}>
          {alert}
        </span>
      )}
      {!!count && <span class={`badge${strong ? ' strong' : ''}`}>{count}</span>}
    </button>
  );
});

const NO_DROP = ['scheduled', 'review', 'logbook'];
const FIXED = fixed_entries({}).map((entry) => entry.kind);

function fixed_entries(counts) {
  const c = counts || {};
  const overdue = c.overdue || 0;
  return [
    { kind: 'inbox', label: 'Inbox', count: c.inbox, strong: true },
    {
      kind: 'today',
      label: 'Today',
      count: overdue ? 0 : c.today,
      alert: overdue ? c.today : 0,
      alertTitle: `${overdue} overdue`,
    },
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
// projects, contexts and areas; `underMenu`: the settings menu lies over the sidebar.
export function Sidebar({
  side,
  nav,
  home,
  underMenu,
  go,
  goHome,
  search,
  setSearch,
  searchRef,
  onSettings,
  gearMarks,
  drops,
  groups,
}) {
  const on_drop = useMemo(
    () => Object.fromEntries(FIXED.map((kind) => [kind, (id) => drops.task(id, { kind })])),
    [drops],
  );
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
    <nav class={underMenu ? 'sidebar under-menu' : 'sidebar'}>
      <div class="brand">
        <button class={`brand-home${home ? ' on' : ''}`} title="Home" onClick={goHome}>
          <AppLogo />
          Brindo
        </button>
        <button class="gear" title="Settings" aria-label="Settings" onClick={onSettings}>
          <GearIcon />
          {gearMarks}
        </button>
      </div>
      {/* A plain text field: a search field keeps room for its clear button even while empty,
          which cut the end of the hint at large text sizes; Escape empties it. */}
      <input
        id="search"
        class="search"
        type="text"
        enterKeyHint="search"
        ref={searchRef}
        placeholder={`Search${shortcut_hint('Ctrl+F')}`}
        value={search}
        onInput={(event) => setSearch(event.currentTarget.value)}
        onKeyDown={on_key}
      />
      {fixed_entries(side?.counts).map((entry) => (
        <SideItem
          key={entry.kind}
          kind={entry.kind}
          active={nav_equal(current, { kind: entry.kind })}
          go={go}
          label={entry.label}
          count={side ? entry.count : 0}
          strong={entry.strong}
          alert={side ? entry.alert : 0}
          alertTitle={entry.alertTitle}
          onDropTask={NO_DROP.includes(entry.kind) ? undefined : on_drop[entry.kind]}
        />
      ))}
      {side && groups}
    </nav>
  );
}
