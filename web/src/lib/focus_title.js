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
