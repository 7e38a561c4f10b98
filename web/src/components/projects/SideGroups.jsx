// The sidebar's three groups as the main window fills them: the active projects in the order
// of the projects sort, the contexts and the areas.
import { api } from '../../bridge/api.js';
import { useCallback, useMemo } from 'preact/hooks';
import { SideGroup } from './SideGroup.jsx';

// `drops`: task(task id, target nav), project_into(project id, target id),
// reorder_projects(ids); `onDelete(kind, id)` deletes an item swiped away on the phone.
export function SideGroups({ side, nav, go, projects, projectsShown, act, drops, onDelete }) {
  const active = projects.filter((p) => p.status === 'active');
  const stalled = active.filter((p) => p.stalled).length;
  const task_drop = useMemo(
    () =>
      Object.fromEntries(
        ['project', 'context', 'area'].map((kind) => [kind, (id, item) => drops.task(id, { kind, id: item.id })]),
      ),
    [drops],
  );
  const project_into = useCallback((project, item) => drops.project_into(project, item.id), [drops]);
  return (
    <>
      <SideGroup
        title="Projects"
        kind="project"
        items={active}
        addLabel="project"
        onAdd={(name) => act(() => api.createProject(name))}
        onDropTask={task_drop.project}
        open={() => go({ kind: 'projects' })}
        openActive={projectsShown}
        count={active.length}
        alert={stalled}
        alertTitle="Projects with no next action"
        onDropProject={project_into}
        onReorderItems={drops.reorder_projects}
        onDelete={onDelete}
        nav={nav}
        go={go}
      />
      <SideGroup
        title="Contexts"
        kind="context"
        items={side.contexts || []}
        addLabel="@context"
        onAdd={(name) => act(() => api.createContext(name))}
        onDropTask={task_drop.context}
        onDelete={onDelete}
        nav={nav}
        go={go}
      />
      <SideGroup
        title="Areas"
        kind="area"
        items={side.areas || []}
        addLabel="area"
        onAdd={(name) => act(() => api.createArea(name))}
        onDropTask={task_drop.area}
        onDelete={onDelete}
        nav={nav}
        go={go}
      />
    </>
  );
}
