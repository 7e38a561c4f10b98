// The page-wide flag that a click on a row's title raises before the row opens its editor,
// so that the editor focuses its title field; the editor clears it when it uses it.
let focus_title = false;

export const raise_focus_title = () => {
  focus_title = true;
};

export function take_focus_title() {
  const raised = focus_title;
  focus_title = false;
  return raised;
}

// A field the page focused on the user's behalf (the title of an editor opened by a click on its
// row) is marked fresh: until the user edits in it, the row's keys act as if no field had the
// focus.
export const mark_fresh = (el) => {
  el.dataset.fresh = '1';
};
export const is_fresh = (el) => el?.dataset?.fresh === '1';
export const unmark_fresh = (el) => {
  if (el) delete el.dataset.fresh;
};

// The keys that act on the selected row (T, undo, redo, Escape) and the modifier keys alone.
export function is_row_key(event) {
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const mod = event.ctrlKey || event.metaKey;
  if (['Shift', 'Control', 'Alt', 'Meta'].includes(key)) return true;
  if (key === 't') return !mod && !event.altKey;
  if (key === 'z' || key === 'y') return mod && !event.altKey;
  return key === 'Escape';
}
