// The sidebar: the name line with Home and the settings button, the search box, the ten fixed
// entries with their counts, and the projects, contexts and areas.
import { drag_state } from '../../lib/drag_state.js';
import { nav_equal } from '../../lib/nav.js';
import { position_class, use_drop_target } from './drop_target.js';
import { GearIcon, ItemIcon, ListGlyph } from '../icons.jsx';

export function SideItem(props) {
  const { nav, target, go, icon, label, count, strong, alert, alertTitle, sub, drops, dragProject } = props;
  const { handlers, position } = use_drop_target(drops || {});
  const classes = ['side-item'];
  if (sub) classes.push('sub');
  if (nav_equal(nav, target)) classes.push('active');
  const drag = dragProject
    ? {
        draggable: true,
        title: 'Drag onto another project to make it a task there',
        onDragStart: (event) => {
          drag_state.projectId = dragProject.id;
          drag_state.taskId = null;
          drag_state.group = null;
          event.dataTransfer.setData('text/plain', dragProject.name);
          event.dataTransfer.effectAllowed = 'move';
        },
        onDragEnd: () => {
          drag_state.projectId = null;
        },
      }
    : {};
  return (
    <button class={classes.join(' ') + position_class(position)} onClick={() => go(target)} {...handlers} {...drag}>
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

function ItemGroup({ title, kind, items, nav, go, drops_of }) {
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
          icon={<ItemIcon kind={kind} name={item.name} id={item.id} />}
          label={item.name}
          count={item.open}
          drops={drops_of(item)}
          dragProject={kind === 'project' ? item : undefined}
        />
      ))}
    </div>
  );
}

// `drops`: task(task id, target nav), project_into(project id, target id),
// reorder_projects(project id, target id, after).
export function Sidebar({ side, nav, home, go, goHome, search, setSearch, searchRef, onSettings, drops }) {
  const task_drop = (target) => ({ on_drop_task: (id) => drops.task(id, target) });
  const drops_of = (kind) => (item) => {
    const target = { kind, id: item.id };
    if (kind !== 'project') return task_drop(target);
    return {
      ...task_drop(target),
      item_id: item.id,
      on_drop_project: (project) => drops.project_into(project, item.id),
      on_reorder: (project, after) => drops.reorder_projects(project, item.id, after),
    };
  };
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
          icon={<ListGlyph kind={entry.kind} />}
          label={entry.label}
          count={side ? entry.count : 0}
          strong={entry.strong}
          alert={side ? entry.alert : 0}
          alertTitle={entry.alertTitle}
          drops={['scheduled', 'review', 'logbook'].includes(entry.kind) ? undefined : task_drop({ kind: entry.kind })}
        />
      ))}
      {side && (
        <>
          <ItemGroup title="Projects" kind="project" items={side.projects} nav={current} go={go} drops_of={drops_of('project')} />
          <ItemGroup title="Contexts" kind="context" items={side.contexts} nav={current} go={go} drops_of={drops_of('context')} />
          <ItemGroup title="Areas" kind="area" items={side.areas} nav={current} go={go} drops_of={drops_of('area')} />
        </>
      )}
    </nav>
  );
}
