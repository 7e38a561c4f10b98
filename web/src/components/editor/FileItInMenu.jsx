// The menu in which an Inbox task is filed: into a project, into one of a project's open
// tasks as a step, or into an area. It only calls back; the editor sends the commands.
import { createPortal } from 'preact/compat';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ItemIcon } from '../icons.jsx';
import { menu_guards, menu_root, use_menu_close, use_menu_place } from '../links/place_menu.js';

export function FileItInMenu({ x, y, side, projectId, areaId, tasks, close, toProject, toArea, into }) {
  const box = useRef(null);
  const [drilled, set_drilled] = useState(null);
  const place = use_menu_place(box, x, y);
  const [top, set_top] = useState(null);
  use_menu_close(box, close);

  // A drill-down that reaches below the window lifts the menu, never above 8 px.
  useLayoutEffect(() => {
    if (!box.current) return;
    const { height, bottom } = box.current.getBoundingClientRect();
    if (bottom > window.innerHeight - 8) set_top(Math.max(8, window.innerHeight - height - 8));
  }, [drilled, place.top]);

  const run = (action) => () => {
    action();
    close();
  };
  const projects = (side?.projects || []).filter((p) => p.status !== 'done' && p.status !== 'dropped');
  const areas = side?.areas || [];
  const style = { left: `${place.left}px`, top: `${top ?? place.top}px` };
  return createPortal(
    <div class="menu file-menu" ref={box} style={style} role="menu" {...menu_guards}>
      <div class="menu-title">File it in</div>
      {projectId && (
        <button type="button" onClick={run(() => toProject(''))}>
          No project
        </button>
      )}
      {projects.length > 0 && <div class="menu-head">Project</div>}
      {projects.map((project) => {
        const candidates = tasks?.get(project.id) || [];
        const open = drilled === project.id;
        return (
          <div key={project.id}>
            <div class={`menu-proj${open ? ' open' : ''}`}>
              <button type="button" disabled={project.id === projectId} onClick={run(() => toProject(project.id))}>
                <ItemIcon kind="project" name={project.name} id={project.id} /> {project.name}
              </button>
              {candidates.length > 0 && (
                <button
                  type="button"
                  class="drill"
                  title="Into one of its tasks, as a step"
                  aria-label={`Tasks in ${project.name}`}
                  aria-expanded={open ? 'true' : 'false'}
                  onClick={() => set_drilled(open ? null : project.id)}
                >
                  {open ? '▾' : '›'} {candidates.length}
                </button>
              )}
            </div>
            {open &&
              candidates.map((task) => (
                <button
                  type="button"
                  key={task.id}
                  class="into-task"
                  title={`Make it a step of "${task.title}"`}
                  onClick={run(() => into(task.id))}
                >
                  ↳ {task.title}
                </button>
              ))}
          </div>
        );
      })}
      {areas.length > 0 && <div class="menu-head">Area</div>}
      {areas.map((area) => (
        <button type="button" key={area.id} disabled={area.id === areaId} onClick={run(() => toArea(area.id))}>
          <ItemIcon kind="area" name={area.name} id={area.id} /> {area.name}
        </button>
      ))}
    </div>,
    menu_root(),
  );
}
