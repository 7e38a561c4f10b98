// The controls under the title of a project view (status, area, Home pin, delete, sharing,
// notes), and the row under the title of an area or context view (Home pin, delete).
import { useEffect, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';

const STATUSES = [
  ['active', 'Active'],
  ['someday', 'Someday'],
  ['done', 'Completed'],
  ['dropped', 'Dropped'],
];

// `share`: the project's sharing panel, when the page has one.
export function ProjectHeader({ project, pin, areas, act, goProjects, share }) {
  const [notes, set_notes] = useState(project.notes ?? '');
  useEffect(() => set_notes(project.notes ?? ''), [project.notes]);
  const update = (changes) => act(() => api.updateProject(project.id, changes));
  return (
    <div class="project-head">
      <div class="row">
        <select
          aria-label="Status"
          value={project.status}
          onChange={(event) => update({ status: event.currentTarget.value })}
        >
          {STATUSES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <select
          aria-label="Area"
          value={project.area_id ?? ''}
          onChange={(event) => update({ area_id: event.currentTarget.value || null })}
        >
          <option value="">No area</option>
          {areas.map((area) => (
            <option key={area.id} value={area.id}>
              {area.name}
            </option>
          ))}
        </select>
        {pin}
        <button
          class="link danger"
          onClick={async () => {
            await act(() => api.deleteItem('project', project.id));
            goProjects();
          }}
        >
          Delete project
        </button>
        {share}
      </div>
      <textarea
        class="notes"
        placeholder="Project notes, the outcome, support material..."
        value={notes}
        onInput={(event) => set_notes(event.currentTarget.value)}
        onBlur={() => {
          if (notes !== (project.notes ?? '')) update({ notes });
        }}
      />
    </div>
  );
}

export function ItemHeader({ kind, pin, onDelete }) {
  return (
    <div class="project-head">
      <div class="row">
        {pin}
        <button
          class="link danger"
          title={`Its tasks stay, without this ${kind}. Undo brings it back.`}
          onClick={onDelete}
        >
          Delete {kind}
        </button>
      </div>
    </div>
  );
}
