// The drag in progress, shared by every drag source and drop target of the page. Targets decide
// from this record, never from the drag's data.
export const drag_state = { taskId: null, group: null, projectId: null };

export const TASK_TYPE = 'application/x-brindo-task';

// Runs `action` once, on a zero-delay timer after the drag has ended, or 400 ms after the drop
// when the web view sends no drag end.
export function after_drag(action) {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    document.removeEventListener('dragend', run, true);
    clearTimeout(timer);
    setTimeout(action, 0);
  };
  const timer = setTimeout(run, 400);
  document.addEventListener('dragend', run, true);
}

// The drop position from the pointer's height p within the target (0 top, 1 bottom).
export function drop_position(p, can_reorder, can_into) {
  if (can_reorder && can_into) return p < 0.3 ? 'before' : p > 0.7 ? 'after' : 'into';
  if (can_reorder) return p > 0.5 ? 'after' : 'before';
  return 'into';
}

// The ids in their new order: `moved` taken out and put before or after `target`.
export function reordered(ids, moved, target, after) {
  const rest = ids.filter((id) => id !== moved);
  const at = rest.indexOf(target);
  if (at < 0) return ids;
  rest.splice(after ? at + 1 : at, 0, moved);
  return rest;
}

export function height_fraction(event) {
  const box = event.currentTarget.getBoundingClientRect();
  return box.height > 0 ? (event.clientY - box.top) / box.height : 0.5;
}
