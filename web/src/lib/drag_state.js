// The drag in progress, shared by every drag source and drop target of the page. Targets decide
// from this record, never from the drag's data.
export const drag_state = { taskId: null, group: null, projectId: null };

export const TASK_TYPE = 'application/x-brindo-task';

// Starts the drag of a task (`task`, from the section titled `group`) or of a project
// (`project`), whose name or title is `text`: the shared record, the drag's data, and a small
// image of the text beside the pointer, so that the entry aimed at stays in sight.
export function begin_drag(event, { task = null, group = null, project = null, text }) {
  drag_state.taskId = task;
  drag_state.group = task ? group : null;
  drag_state.projectId = project;
  const data = event.dataTransfer;
  if (task) data.setData(TASK_TYPE, task);
  data.setData('text/plain', text);
  data.effectAllowed = 'move';
  set_drag_image(data, text);
  hover_off_until_moved();
}

// The drag image: a pill with the text, below and to the right of the pointer (the pointer's
// spot lies outside the image, up and left of it). It must be in the document while the drag
// starts; it goes right after.
function set_drag_image(data, text) {
  if (typeof document === 'undefined' || !data.setDragImage) return;
  const image = document.createElement('div');
  image.className = 'drag-image';
  image.textContent = text;
  document.body.append(image);
  data.setDragImage(image, -18, -14);
  setTimeout(() => image.remove(), 0);
}

// During a drag the web view does not follow the pointer's hovering, and an entry the drag
// passed over could keep its hover look after the drop: hover looks are off from the drag's
// start until the pointer moves again after it.
function hover_off_until_moved() {
  if (typeof document === 'undefined') return;
  const body = document.body;
  body.classList.add('hover-off');
  const moved = () => {
    body.classList.remove('hover-off');
    document.removeEventListener('pointermove', moved, true);
  };
  const ended = () => {
    document.removeEventListener('dragend', ended, true);
    document.removeEventListener('drop', ended, true);
    document.addEventListener('pointermove', moved, true);
  };
  document.addEventListener('dragend', ended, true);
  document.addEventListener('drop', ended, true);
}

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
