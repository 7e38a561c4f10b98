// What the user does to tasks, projects, areas and contexts from the lists, the sidebar, the
// row menu, the keys and the capture box: each a change run by `changes.run_change`, whose
// place is the task concerned, and the view left or opened after it where the change asks.
import { import_summary } from '../../lib/import_rules.js';
import { capture_placement, sort_list_key } from '../../lib/nav.js';
import { make_capture_sender } from '../../lib/sent_captures.js';

const MINE = { by: 'mine', rev: false };

export function make_item_actions({ store, api, nav, changes, notices, set_timeout, clear_timeout }) {
  const get = store.get;
  const set = store.set;
  const { run_change, sorts } = changes;
  const { show_toast, show_error } = notices;
  const { go_to, select } = nav;

  function toggle_today(row) {
    const day = nav.today();
    return run_change(() => api.updateTask(row.id, { my_day: row.my_day === day ? null : day }), { task: row.id });
  }

  async function move_to(id, target) {
    const stored = await run_change(() => api.moveTask(id, target), { task: id });
    // A failed move has shown its error, which is all it says.
    if (stored === false) show_toast({ text: 'Already there, nothing changed' });
  }

  async function make_project(id) {
    let project = null;
    await run_change(
      async () => {
        project = await api.taskToProject(id);
      },
      { task: id },
    );
    if (project) go_to({ kind: 'project', id: project });
  }

  const shows_item = (kind, id) => !get().home && get().nav.kind === kind && get().nav.id === id;

  async function drop_project_into(project, target) {
    if (project === target) return;
    await run_change(() => api.projectInto(project, target));
    if (get().nav.kind === 'project' && get().nav.id === project) go_to({ kind: 'project', id: target });
  }

  async function delete_project(id) {
    await run_change(() => api.deleteItem('project', id));
    if (shows_item('project', id)) go_to({ kind: 'projects' });
  }

  // A project, context or area swiped away in the lists; its own view, when shown, is left.
  async function delete_swiped(item_kind, id) {
    if (item_kind === 'project') return delete_project(id);
    await run_change(() => api.deleteItem(item_kind, id));
    if (shows_item(item_kind, id)) go_to({ kind: 'next' });
  }

  // An area or context deleted from its own header.
  async function delete_item(item_kind, id) {
    await run_change(() => api.deleteItem(item_kind, id));
    go_to({ kind: 'next' });
  }

  function rename_item(item_kind, id, name) {
    return run_change(() =>
      item_kind === 'project' ? api.updateProject(id, { title: name }) : api.rename(item_kind, id, name),
    );
  }

  // Registers the program with the Claude desktop app, unless it is already there.
  async function connect_assistant() {
    try {
      const already = await api.claudeConnected();
      if (!already) await api.claudeConnect();
      show_toast({
        text: `${already ? 'Already connected. ' : 'Connected. '}Restart the Claude app, then ask it things like "What's on my Today list?"`,
      });
    } catch (e) {
      show_error(e);
    }
  }

  const projects_mine = () => sorts.change('projects', MINE);
  const arrange_home = (cards, label) => run_change(() => api.setHome(cards, label));
  const set_icon = (kind, id, icon) => run_change(() => api.setIcon(kind, id, icon));
  const set_reminders_show = (show) => run_change(() => api.setRemindersShow(show));

  // What the sidebar does with dropped tasks and projects.
  const drops = {
    task: (id, target) => {
      if (target.kind === 'starred') return run_change(() => api.updateTask(id, { important: true }), { task: id });
      return move_to(id, target.id ? { kind: target.kind, id: target.id } : { kind: target.kind });
    },
    project_into: drop_project_into,
    reorder_projects: (ids) => {
      projects_mine();
      return run_change(() => api.reorderProjects(ids));
    },
  };

  // The task list's callbacks; each runs as a change whose place is the task concerned. A tick
  // on an open row (its check, the row menu's or the editor's) waits a moment before it is sent
  // (changes.js).
  const list = {
    onSelect: (id) => (get().selected === id ? nav.close_editor() : select(id)),
    onTick: (row, late) => (row.status === 'open' ? changes.tick(row, late) : list.onReopen(row.id)),
    onReopen: (id) => run_change(() => api.reopen(id), { task: id }),
    onStar: (row) => run_change(() => api.updateTask(row.id, { important: !row.important }), { task: row.id }),
    onToday: toggle_today,
    onLater: (row) => run_change(() => api.updateTask(row.id, { later: row.up ? 1 : 0 }), { task: row.id }),
    onDelete: (row) => run_change(() => api.deleteTask(row.id), { task: row.id }),
    onInto: (id, target) => run_change(() => api.taskInto(id, target), { task: target }),
    onReorder: (ids) => {
      const shown = get().nav;
      sorts.change(sort_list_key(shown), MINE);
      return run_change(() => (shown.kind === 'today' ? api.reorderToday(ids) : api.reorder(ids)));
    },
    onMenu: (row, x, y) => set({ menu: { row, x, y } }),
    onToggleCompleted: () => set({ show_completed: !get().show_completed }),
  };

  // The row menu's actions for the row it was opened on.
  const row_menu = (row) => ({
    move: (target) => move_to(row.id, target),
    into: (target) => run_change(() => api.taskInto(row.id, target), { task: target }),
    open: () => select(row.id),
    complete: () => list.onTick(row),
    project: () => make_project(row.id),
    later: () => list.onLater(row),
    remove: () => list.onDelete(row),
  });
  const close_menu = () => set({ menu: null });

  // T: the selected row, when shown and open, goes on or off Today.
  function today_key() {
    const { rows, selected } = get();
    const row = rows.find((r) => r.id === selected);
    if (row && row.status === 'open') toggle_today(row);
  }

  // The thoughts sent from the list's capture box (into the view's placement, taken at the
  // Enter) and from Home's (into the Inbox), each kept until the backend has it and sent again
  // alone when it had no answer (lib/sent_captures.js).
  const captures = make_capture_sender({
    wheres: ['list', 'home'],
    capture: (sent, { settled, retry }) =>
      run_change(
        async () => {
          await settled;
          return api.capture(sent.text, sent.placement ?? {}, sent.id);
        },
        {
          say: sent.where === 'home' ? `Added to the Inbox: ${sent.text}` : undefined,
          quiet: retry,
          behind_ticks: true,
        },
      ),
    set_timeout,
    clear_timeout,
  });
  const capture = (text) => captures.send('list', text, capture_placement(get().nav, nav.today()));
  const capture_home = (text) => captures.send('home', text, {});

  async function import_done(report) {
    set({ import_from: null });
    await nav.refresh_view();
    show_toast({ text: import_summary(report), action: 'undo', say: true });
  }

  return {
    toggle_today,
    move_to,
    make_project,
    drop_project_into,
    delete_project,
    delete_swiped,
    delete_item,
    rename_item,
    connect_assistant,
    projects_mine,
    arrange_home,
    set_icon,
    set_reminders_show,
    drops,
    list,
    row_menu,
    close_menu,
    today_key,
    capture,
    capture_home,
    resend_captures: captures.resend_kept,
    import_done,
  };
}
