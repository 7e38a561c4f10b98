// Where a change happened or a task lives, found through the backend: the view that shows a
// task, and the place of a stored change from its undo id.

const holds = async (api, nav, id) => {
  try {
    return (await api.view(nav)).some((row) => row.id === id);
  } catch {
    return false;
  }
};

// The view where a task is found: its project, the Logbook when finished, else the first of
// its list, Scheduled and Today that shows it, else its list.
export async function home_view_of_task(api, row) {
  if (row.project_id) return { kind: 'project', id: row.project_id };
  if (row.status !== 'open') return { kind: 'logbook' };
  for (const kind of [row.list, 'scheduled', 'today']) {
    if (await holds(api, { kind }, row.id)) return { kind };
  }
  return { kind: row.list };
}

// The place of the stored change `undo_id`, or null; `here` is {nav, home} of the window.
export async function place_of_change(api, undo_id, here) {
  if (!undo_id) return null;
  try {
    const found = await api.txnTask(undo_id);
    if (!found) return null;
    const shows_list = !here.home && here.nav.kind !== 'projects' && here.nav.kind !== 'review';
    let nav;
    if (shows_list && (await holds(api, here.nav, found.task))) {
      nav = here.nav;
    } else {
      nav = await home_view_of_task(api, (await api.task(found.task)).row);
    }
    return { nav, item: found.inside ? found.task : null, task: found.task, home: false };
  } catch {
    return null;
  }
}
