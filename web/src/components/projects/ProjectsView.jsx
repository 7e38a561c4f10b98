// The Projects view: a field for a new project, the active and someday projects in drag order
// (reordered by dragging within their group), and on request the completed and dropped ones.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { day_label } from '../../lib/dates.js';
import { after_drag, begin_drag, drag_state, reordered } from '../../lib/drag_state.js';
import { HelpCard } from '../HelpCard.jsx';
import { SwipeBox } from '../list/swipe.jsx';

function AreaChip({ project, side }) {
  const area = (side.areas || []).find((a) => a.id === project.area_id);
  return area ? <span class="chip">{area.name}</span> : null;
}

function NewProject({ go, act }) {
  const field = useRef(null);
  const submit = async (event) => {
    event.preventDefault();
    const text = field.current.value.trim();
    field.current.value = '';
    if (!text) return;
    let id = null;
    await act(async () => {
      id = await api.createProject(text);
    });
    if (id) go({ kind: 'project', id });
  };
  return (
    <form class="capture" onSubmit={submit}>
      <span class="plus">+</span>
      <input
        ref={field}
        type="text"
        aria-label="New project"
        placeholder="New project: describe the outcome, e.g. 'Car replaced'"
      />
    </form>
  );
}

// The drag of a row within its group ("Active" or "Someday").
function use_project_drag({ onDragged, act }) {
  const [indicator, set_indicator] = useState(null);
  const group_of_drag = useRef(null);
  const handlers = (project, group, ids) => ({
    draggable: true,
    onDragStart: (event) => {
      begin_drag(event, { project: project.id, text: project.name });
      group_of_drag.current = group;
    },
    onDragEnd: () => {
      drag_state.projectId = null;
      group_of_drag.current = null;
      set_indicator(null);
    },
    onDragOver: (event) => {
      if (!drag_state.projectId || drag_state.projectId === project.id || group_of_drag.current !== group) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
      const box = event.currentTarget.getBoundingClientRect();
      const pos = event.clientY > box.top + box.height / 2 ? 'after' : 'before';
      if (indicator?.id !== project.id || indicator?.pos !== pos) set_indicator({ id: project.id, pos });
    },
    onDragLeave: (event) => {
      if (event.currentTarget.contains(event.relatedTarget)) return;
      set_indicator((now) => (now?.id === project.id ? null : now));
    },
    onDrop: (event) => {
      event.preventDefault();
      const pos = indicator?.id === project.id ? indicator.pos : 'before';
      set_indicator(null);
      const dragged = drag_state.projectId;
      if (!dragged || dragged === project.id || group_of_drag.current !== group) return;
      const order = reordered(ids, dragged, project.id, pos === 'after');
      after_drag(() => {
        onDragged();
        act(() => api.reorderProjects(order));
      });
    },
  });
  const mark = (id) => (indicator?.id === id ? ` drop-${indicator.pos}` : '');
  return { handlers, mark };
}

function FinishedProjects({ finished, side, go }) {
  const [shown, set_shown] = useState(false);
  if (finished.length === 0) return null;
  const groups = [
    ['Completed', finished.filter((p) => p.status === 'done')],
    ['Dropped', finished.filter((p) => p.status === 'dropped')],
  ];
  const today = side.today;
  return (
    <>
      <button class="show-completed" onClick={() => set_shown(!shown)}>
        {shown ? 'Hide completed and dropped' : `Show completed and dropped (${finished.length})`}
      </button>
      {shown &&
        groups.map(([name, list]) =>
          list.length === 0 ? null : (
            <section key={name}>
              <h3 class="group-head">
                {name} <span class="muted">{list.length}</span>
              </h3>
              {list.map((project) => (
                <button
                  key={project.id}
                  class="project-row finished"
                  title="Open it; set it back to Active at the top"
                  onClick={() => go({ kind: 'project', id: project.id })}
                >
                  <span class="title">{project.name}</span>
                  <AreaChip project={project} side={side} />
                  {project.completed_at && (
                    <span class="count">{day_label(project.completed_at.slice(0, 10), today)}</span>
                  )}
                </button>
              ))}
            </section>
          ),
        )}
    </>
  );
}

// `join`: the panel for joining a shared project, when the page has one; `onDelete(id)` deletes
// a project row swiped away on the phone.
export function ProjectsView({ side, projects, onDragged, go, act, onDelete, helpShown, onHowBrindo, join }) {
  const [finished, set_finished] = useState([]);
  useEffect(() => {
    api.finishedProjects().then(set_finished, () => {});
  }, [side]);
  const drag = use_project_drag({ onDragged, act });
  const groups = [
    ['Active', projects.filter((p) => p.status === 'active')],
    ['Someday', projects.filter((p) => p.status === 'someday')],
  ];
  const none = (side.projects || []).length === 0;
  return (
    <div class="projects-view">
      <NewProject go={go} act={act} />
      {join}
      {groups.map(([name, list]) => {
        if (list.length === 0) return null;
        const ids = list.map((p) => p.id);
        return (
          <section key={name}>
            <h3 class="group-head">{name}</h3>
            {list.map((project) => (
              <SwipeBox key={project.id} onDelete={() => onDelete(project.id)}>
                <div class={`project-drop${drag.mark(project.id)}`} {...drag.handlers(project, name, ids)}>
                  <button
                    class="project-row"
                    title="Drag to reorder, or onto a project in the sidebar to make it a task there"
                    onClick={() => go({ kind: 'project', id: project.id })}
                  >
                    <span class="title">{project.name}</span>
                    <AreaChip project={project} side={side} />
                    {project.stalled && (
                      <span class="chip warn" title="Active, but nothing in Next Actions moves it forward">
                        no next action
                      </span>
                    )}
                    <span class="count">{project.open} open</span>
                  </button>
                </div>
              </SwipeBox>
            ))}
          </section>
        );
      })}
      <FinishedProjects finished={finished} side={side} go={go} />
      {none && !helpShown && <HelpCard kind="projects" onHowBrindo={onHowBrindo} />}
    </div>
  );
}
