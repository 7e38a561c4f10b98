// Text typed before the page was loaded again (its web process died, its program crashed) comes
// back into its field, focused with the caret at its end. The shell holds the keys typed while
// the page loaded and hands them over once the page says a field takes them (shell.js): while
// such a field is still on its way they wait for it, so that they go on where its text ends.
import { take_keys_in, wait_for_place } from '../bridge/shell.js';

// Past this the held keys go where the focus is: the field may never come (its view is gone).
// Long: on a busy machine a list loaded again has been drawn more than 3 s after the page's
// script started, and a held click given before lands on nothing.
const WAIT_MS = 30000;
const expected = new Set();

// `names`: the fields that will come back ("box", "editor"), and "place" while the view the page
// comes back to is not drawn at its place yet (a click held for the page must land there).
export function expect_typed_back(names, now = () => performance.now()) {
  if (names.length === 0) return;
  for (const name of names) expected.add(name);
  const since = now();
  const placed = () => expected.size === 0 || now() - since > WAIT_MS;
  take_keys_in(placed);
  wait_for_place(placed);
}

// The field `name` is back (or will not come back).
export function typed_back(name) {
  expected.delete(name);
}

// Shows `text` in `field`, focused, with the caret at its end.
export function put_back(field, text) {
  if (text !== undefined) field.value = text;
  field.focus({ preventScroll: true });
  field.setSelectionRange(field.value.length, field.value.length);
}
