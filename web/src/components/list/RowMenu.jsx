// The menu of a task row, opened by a right click at the pointer and kept 8 px inside the
// window: open, complete, make a project, Next/Later, move to a list, Today, a project, an area
// or a context, make it a step of a project's task, delete.
import { createPortal } from 'preact/compat';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { later_eligible } from '../../lib/rows.js';
import { use_outside_press } from '../outside_press.js';

const LISTS = [
  ['inbox', 'Inbox'],
  ['next', 'Next Actions'],
  ['waiting', 'Waiting For'],
  ['someday', 'Someday/Maybe'],
  ['reminders', 'Reminders'],
];

// Where a box of `width` x `height` opened at (x, y) stands inside a window of `view`.
export function keep_inside(x, y, width, height, view) {
  return {
    left: Math.min(x, view.width - width - 8),
    top: Math.min(Math.max(y, 8), view.height - height - 8),
  };
}

export function RowMenu({ row, x, y, side, close, move, into, other }) {
  const box = useRef(null);
  const [place, set_place] = useState({ left: x, top: y });
  const [drilled, set_drilled] = useState(null); // {id, tasks?}
  const drilled_id = useRef(null);

  // Measured once laid out; the portal's box may not be in the document yet at the first call.
  useLayoutEffect(() => {
    const measure = () => {
      if (!box.current) return;
      const { width, height } = box.current.getBoundingClientRect();
      set_place(keep_inside(x, y, width, height, { width: window.innerWidth, height: window.innerHeight }));
    };
    measure();
    const frame = requestAnimationFrame(measure);
    return () => cancelAnimationFrame(frame);
  }, [x, y]);

  // A press outside closes the menu and does nothing else.
  use_outside_press(true, box, close);
  useEffect(() => {
    const escape = (event) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('keydown', escape);
    return () => document.removeEventListener('keydown', escape);
    // For the menu's life: `close` closes the same menu from any render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const run = (action) => () => {
    close();
    action();
  };

  async function drill(project) {
    if (drilled_id.current === project.id) {
      drilled_id.current = null;
      set_drilled(null);
      return;
    }
    drilled_id.current = project.id;
    set_drilled({ id: project.id });
    try {
      const rows = await api.view({ kind: 'project', id: project.id });
      if (drilled_id.current !== project.id) return;
      set_drilled({ id: project.id, tasks: rows.filter((t) => t.status === 'open' && t.id !== row.id) });
    } catch {
      if (drilled_id.current === project.id) {
        drilled_id.current = null;
        set_drilled(null);
      }
    }
  }

  const open = row.status === 'open';
  const projects = (side?.projects || []).filter((p) => p.status === 'active');
  const areas = side?.areas || [];
  const contexts = side?.contexts || [];
  const style = { left: `${place.left}px`, top: `${place.top}px` };
  return createPortal(
    <div class="menu row-menu" ref={box} style={style} role="menu" onContextMenu={(event) => event.preventDefault()}>
      <div class="menu-title">{row.title}</div>
      <button onClick={run(other.open)}>Open details</button>
      <button onClick={run(other.complete)}>{open ? 'Complete' : 'Reopen'}</button>
      {open && (
        <button
          title="Needs more than one step? Make it a project; its steps become the project's actions."
          onClick={run(other.project)}
        >
          Make it a project
        </button>
      )}
      {later_eligible(row) && (
        <button
          title="a project shows its next action in Next Actions; the rest wait as Later."
          onClick={run(other.later)}
        >
          {row.up ? 'Later (not a next action now)' : 'Make it a next action'}
        </button>
      )}
      <div class="menu-head">Move to</div>
      {LISTS.map(([kind, label]) => (
        <button key={kind} disabled={row.list === kind} onClick={run(() => move({ kind }))}>
          {label}
        </button>
      ))}
      <button onClick={run(() => move({ kind: 'today' }))}>Today</button>
      {projects.length > 0 && <div class="menu-head">Project</div>}
      {projects.map((project) => (
        <div key={project.id}>
          <div class={`menu-proj${drilled?.id === project.id ? ' open' : ''}`}>
            <button
              disabled={row.project_id === project.id}
              onClick={run(() => move({ kind: 'project', id: project.id }))}
            >
              {project.name}
            </button>
            <button
              class="drill"
              title="Into one of its tasks, as a step"
              aria-label={`Tasks in ${project.name}`}
              onClick={() => drill(project)}
            >
              {drilled?.id === project.id ? '▾' : '›'}
            </button>
          </div>
          {drilled?.id === project.id && !drilled.tasks && <div class="muted small into-task">...</div>}
          {drilled?.id === project.id && drilled.tasks?.length === 0 && (
            <div class="muted small into-task">No open tasks</div>
          )}
          {drilled?.id === project.id &&
            drilled.tasks?.map((task) => (
              <button
                key={task.id}
                class="into-task"
                title={`Make it a step of "${task.title}"`}
                onClick={run(() => into(task.id))}
              >
                {task.title}
              </button>
            ))}
        </div>
      ))}
      {areas.length > 0 && <div class="menu-head">Area</div>}
      {areas.map((area) => (
        <button
          key={area.id}
          disabled={row.area_id === area.id}
          onClick={run(() => move({ kind: 'area', id: area.id }))}
        >
          {area.name}
        </button>
      ))}
      {contexts.length > 0 && <div class="menu-head">Add context</div>}
      {contexts.map((context) => (
        <button
          key={context.id}
          disabled={(row.contexts || []).includes(context.name)}
          onClick={run(() => move({ kind: 'context', id: context.id }))}
        >
          {context.name}
        </button>
      ))}
      <div class="menu-sep" />
      <button class="danger" onClick={run(other.remove)}>
        Delete
      </button>
    </div>,
    document.getElementById('root'),
  );
}
