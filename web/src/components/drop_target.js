// A sidebar entry as a drop target: tasks dropped into it, and, on project entries, projects
// dropped into it (the middle) or beside it (the top or bottom 30%, to reorder).
import { useEffect, useState } from 'preact/hooks';
import { after_drag, drag_state, height_fraction } from '../lib/drag_state.js';

// Gives the entry's handlers and its position (null, "before", "after" or "into"). Without
// `on_drop_task` the entry is no drop target.
export function use_drop_target({ on_drop_task, on_drop_project, item_id, on_reorder }) {
  const [position, set_position] = useState(null);
  // A drag that ends without leaving the entry (dropped elsewhere, cancelled) takes its mark away.
  useEffect(() => {
    if (!position) return undefined;
    const ended = () => set_position(null);
    document.addEventListener('dragend', ended, true);
    return () => document.removeEventListener('dragend', ended, true);
  }, [position]);
  if (!on_drop_task) return { handlers: {}, position: null };
  const counting_project = () => !!on_drop_project && !!drag_state.projectId && drag_state.projectId !== item_id;
  const handlers = {
    onDragOver: (event) => {
      if (!drag_state.taskId && !counting_project()) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
      let next = 'into';
      if (!drag_state.taskId && on_reorder) {
        const p = height_fraction(event);
        next = p < 0.3 ? 'before' : p > 0.7 ? 'after' : 'into';
      }
      if (next !== position) set_position(next);
    },
    // Leaving for one of its own parts (the icon, the label) is not leaving it.
    onDragLeave: (event) => {
      if (!event.currentTarget.contains(event.relatedTarget)) set_position(null);
    },
    onDrop: (event) => {
      event.preventDefault();
      const pos = position || 'into';
      set_position(null);
      const task = drag_state.taskId;
      const project = counting_project() ? drag_state.projectId : null;
      drag_state.taskId = null;
      drag_state.group = null;
      drag_state.projectId = null;
      if (task) {
        after_drag(() => on_drop_task(task));
      } else if (project && pos !== 'into' && on_reorder) {
        after_drag(() => on_reorder(project, pos === 'after'));
      } else if (project) {
        after_drag(() => on_drop_project(project));
      }
    },
  };
  return { handlers, position };
}

export function position_class(position) {
  if (position === 'into') return ' drop-over';
  return position ? ` drop-${position}` : '';
}
