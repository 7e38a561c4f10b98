// Where the task is filed: its list, its project (or, in the Inbox, the "File it in" button),
// Next or Later in its project, and its area (the project's area for a task in a project).
import { area_choice, editor_lists } from '../../lib/editor.js';
import { area_emoji, item_icon, list_emoji, list_short_names } from '../../lib/icons.js';
import { later_eligible } from '../../lib/rows.js';

const NBSP3 = '\u00a0\u00a0\u00a0';

const with_icon = (kind, item) => {
  const icon = item_icon(kind, item.name, item.id);
  return icon ? `${icon} ${item.name}` : item.name;
};

// A choice wrapped for the phone sheet, where a pill shows `text` over the invisible control.
function Pick({ text, unset, children }) {
  return (
    <label class="pick">
      <span class={`pick-text${unset ? ' unset' : ''}`}>{text}</span>
      {children}
    </label>
  );
}

export function WhereRow({ row, side, parents, change, into, moveArea, openFileMenu }) {
  const projects = side?.projects || [];
  const project = projects.find((p) => p.id === row.project_id);
  const list_text = (list) => `${list_emoji[list]} ${list_short_names[list]}`;
  const project_text = project ? with_icon('project', project) : null;
  const area = area_choice(row, side);
  const area_item = (side?.areas || []).find((a) => a.id === area.value);

  const file_button = (
    <button
      type="button"
      class="file-pick"
      title="File it: a project, one of its tasks (as a step), or an area"
      onClick={(event) => openFileMenu(event.clientX, event.clientY)}
    >
      {row.project_id ? project_text || 'Project' : 'No project'}
    </button>
  );
  const project_select = (
    <Pick text={project_text || 'Project'} unset={!project}>
      <select
        title="Project"
        value={row.project_id || ''}
        onChange={(event) => {
          const value = event.currentTarget.value;
          if (value.startsWith('into:')) into(value.slice(5));
          else change({ project_id: value });
        }}
      >
        <option value="">No project</option>
        {projects.map((p) => [
          <option key={p.id} value={p.id}>
            {with_icon('project', p)}
          </option>,
          ...(parents.get(p.id) || []).map((t) => (
            <option key={`into:${t.id}`} value={`into:${t.id}`}>
              {`${NBSP3}↳ step of ${t.title}`}
            </option>
          )),
        ])}
      </select>
    </Pick>
  );

  return (
    <div class="where">
      <Pick text={list_text(row.list)}>
        <select title="List" value={row.list} onChange={(event) => change({ list: event.currentTarget.value })}>
          {editor_lists.map((list) => (
            <option key={list} value={list}>
              {list_text(list)}
            </option>
          ))}
        </select>
      </Pick>
      {row.list === 'inbox' ? (
        <Pick text={project_text || 'Project'} unset={!project}>
          {file_button}
        </Pick>
      ) : (
        project_select
      )}
      {project && later_eligible(row) && (
        <button
          type="button"
          class={`chip up-chip${row.up ? ' on' : ''}`}
          title={
            row.up
              ? "A next action: shows in Next Actions. Click to put it Later; the project's next task comes up."
              : 'Later: waits in the project. Click to make it a next action.'
          }
          onClick={() => change({ later: row.up ? 1 : 0 })}
        >
          {row.up ? 'Next' : 'Later'}
        </button>
      )}
      <Pick text={area_item ? with_icon('area', area_item) : 'Area'} unset={!area_item}>
        <select
          title={
            area.project
              ? `The area of the project "${area.project.name}": changing it moves the whole project`
              : 'Area'
          }
          value={area.value}
          disabled={area.disabled}
          onChange={(event) => {
            const value = event.currentTarget.value;
            if (area.project) moveArea(area.project.id, value || null);
            else change({ area_id: value });
          }}
        >
          <option value="">{`${area_emoji} No area`}</option>
          {(side?.areas || []).map((a) => (
            <option key={a.id} value={a.id}>
              {with_icon('area', a)}
            </option>
          ))}
        </select>
      </Pick>
    </div>
  );
}
