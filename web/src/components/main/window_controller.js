// The main window's controller: it runs every change (`run_change`), re-reads what is shown
// (`refresh_view`), navigates, and keeps the page's own undo history beside the backend's, so
// that undo and redo lead back to where a change happened. What is in flight (ticks waiting to
// be sent, the changes running) is ordered by in_flight.js. It writes the window's store and
// reaches the backend only through the command table; everything else it needs (events, the
// badge, the focus, the scroll) comes in `env`, so it runs without a browser.
import { events } from '../../bridge/events.js';
import { local_today } from '../../lib/dates.js';
import { error_text } from '../../lib/errors.js';
import { import_summary } from '../../lib/import_rules.js';
import { keep_unchanged } from '../../lib/keep_unchanged.js';
import { set_icon_map } from '../../lib/icons.js';
import { capture_placement, is_list_kind, list_key, nav_equal, sort_list_key } from '../../lib/nav.js';
import { home_view_of_task, place_of_change } from '../../lib/places.js';
import { read_pref, write_pref } from '../../lib/prefs.js';
import { seen_occurrence } from '../../lib/rows.js';
import { sort_names } from '../../lib/sort.js';
import {
  after_redo,
  after_undo,
  begin_change,
  drop_entry,
  end_change,
  make_history,
  pop_redo_place,
  record_sort,
  redo_sort,
  top,
  undo_place,
  undo_sort,
} from '../../lib/undo_history.js';
import { make_in_flight, PHONE_TICK_MS, TICK_MS } from './in_flight.js';
import { make_sorts } from './sorts.js';

const ITEM_KINDS = ['project', 'area', 'context'];
const MINE = { by: 'mine', rev: false };

// Milliseconds a toast stays: with its text, with a button alone, or plain.
export function toast_duration(toast) {
  if (toast.say) return 7000;
  return toast.action ? 4000 : 3000;
}

// `env`: `listen(event, handler)` (answers a promise of the stop function), `app_version()`,
// `draw_badge(count)`, `blur()` (takes the focus off any field), `scroll_top()` (the main
// area back to its top), `phone` (the phone layout); `set_timeout` and `clear_timeout`
// default to the page's timers.
export function make_window_controller({ store, api, env }) {
  const get = store.get;
  const set = store.set;
  const set_timeout = env.set_timeout ?? setTimeout;
  const clear_timeout = env.clear_timeout ?? clearTimeout;
  const history = make_history();
  let reveals = 0;
  let toast_timer = 0;
  let to_top = false; // the next rows of the shown list are a new view's: scroll to its top

  const history_changed = () => set({ history_n: get().history_n + 1 });
  const show_error = (e) => set({ error: error_text(e) });
  const today = () => get().side?.today ?? local_today();
  const here = () => ({ nav: get().nav, home: get().home });
  // Where a change is made: taken when it is asked for, before the user can move on.
  const place_of = (task) => {
    const now = get();
    return { nav: now.nav, item: now.selected, task: task ?? now.selected ?? null, home: now.home };
  };
  const in_flight = make_in_flight({
    history,
    wait_ms: env.phone ? PHONE_TICK_MS : TICK_MS,
    set_timeout,
    clear_timeout,
    send: (row, entry) =>
      change_now(() => api.complete(row.id, seen_occurrence(row)), { place: entry.place, replaces: entry }),
    changed: () => history_changed(),
  });
  // A sort the user changes enters the undo history, and a toast offers to undo it.
  const sorts = make_sorts({
    store,
    changed: (change) => {
      record_sort(history, change, get().nav);
      history_changed();
      show_toast({ text: `Sort: ${sort_names[change.next.by]}`, action: 'undo', named: !env.phone });
    },
  });

  function show_toast(toast) {
    clear_timeout(toast_timer);
    set({ toast });
    toast_timer = set_timeout(() => set({ toast: null }), toast_duration(toast));
  }

  // Selects a task (opens its editor) or none; answers the one selected before.
  function select(id) {
    const was = get().selected;
    set({ selected: id ?? null, resumed_editor: null });
    return was;
  }

  function close_editor() {
    if (select(null) !== null) refresh_view();
  }

  // Scrolls a task's row into view, flashing it when asked; with `at`, so that its top stands
  // `at` pixels below the main area's top.
  function reveal_task(id, flash, at = null) {
    reveals += 1;
    set({ reveal: { id, flash, n: reveals, at } });
  }

  // A sidebar read becomes the shown one, its unchanged parts kept as they were.
  function take_side(reply) {
    const fresh = keep_unchanged(get().side, reply);
    if (fresh !== get().side) set_icon_map(fresh);
    set({ side: fresh });
    return fresh;
  }

  // The reads of a refresh of `shown`, all asked for at once (the queue still runs them one
  // after another, in this order).
  function ask_reads(shown) {
    const list = is_list_kind(shown.kind);
    const asked = [
      api.sidebar(),
      list ? api.view(shown) : null,
      list ? api.completed(shown) : null,
      shown.kind === 'project' ? api.project(shown.id) : null,
    ];
    // A failure is taken from the first reply that fails; the later ones are let go.
    for (const reply of asked) reply?.catch(() => {});
    return asked;
  }

  // Re-reads what is shown. Each reply is shown as it comes, keeping the parts that did not
  // change as they were, so that only the rows and entries that changed draw again.
  function refresh_view() {
    return take_reads(ask_reads(get().nav));
  }

  // Shows the replies of `ask_reads` of the shown nav. The Today badge is drawn last, once
  // the reads are shown: drawing it takes a while and nothing on the page waits for it.
  async function take_reads(asked) {
    const shown = get().nav;
    const still = () => nav_equal(shown, get().nav);
    const list = is_list_kind(shown.kind);
    let fresh = null;
    try {
      fresh = take_side(await asked[0]);
      if (list) {
        let rows = await asked[1];
        const keep = get().selected;
        if (keep && !rows.some((row) => row.id === keep)) {
          const at = get().rows.findIndex((row) => row.id === keep);
          if (at >= 0) {
            const detail = await api.task(keep).catch(() => null);
            if (detail) rows = [...rows.slice(0, at), detail.row, ...rows.slice(at)];
          }
        }
        if (still()) {
          // A new view's list starts at its top, scrolled there as it replaces the last one.
          if (to_top) env.scroll_top();
          to_top = false;
          set({ rows: keep_unchanged(get().rows, rows), rows_nav: shown });
        }
        const done = await asked[2];
        if (still()) set({ completed: keep_unchanged(get().completed, done) });
      }
      if (asked[3]) {
        const record = await asked[3];
        if (still()) set({ project: keep_unchanged(get().project, record) });
      }
      set({ refreshes: get().refreshes + 1 });
      return fresh;
    } catch (e) {
      if (ITEM_KINDS.includes(shown.kind)) set_nav({ kind: 'inbox' });
      else show_error(e);
      return null;
    } finally {
      if (fresh) env.draw_badge(fresh.counts.today);
    }
  }

  // Every change of nav is stored and re-read; the help card closes with a new list. The reads
  // go out first, before anything is drawn for the new nav; the shown list stays as it is until
  // the new one's rows come, then the area scrolls to its top.
  function set_nav(next) {
    const asked = ask_reads(next);
    if (list_key(next) !== list_key(get().nav)) set({ help: false });
    to_top = is_list_kind(next.kind);
    if (!to_top) env.scroll_top();
    set({ nav: next });
    write_pref('brindo.nav', JSON.stringify(next));
    return take_reads(asked);
  }

  function set_home(next) {
    if (get().home !== next) env.scroll_top();
    set({ home: next });
    write_pref('brindo.home', next ? '1' : '0');
  }

  function go_to(next) {
    select(null);
    set_home(false);
    return set_nav(next);
  }

  function go_home() {
    env.blur();
    select(null);
    set_home(true);
    return refresh_view();
  }

  // A change runs once the ticks made before it was asked for have been stored, so that the
  // backend stores what the person did in the order they did it.
  async function run_change(change, options = {}) {
    const place = place_of(options.task);
    if (in_flight.unsettled()) await in_flight.settled();
    return in_flight.run(() => change_now(change, { ...options, place }));
  }

  // `options.place`: where the change was asked for; `options.replaces`: the undo entry that
  // stood for it while it waited (a tick), which its own entry replaces on top once it has
  // been stored.
  async function change_now(change, options) {
    let entry = null;
    try {
      // The sidebar read before the change is asked for, not waited for: the queue runs it first.
      const asked = api.sidebar();
      asked.catch(() => {});
      try {
        await change();
      } finally {
        if (options.replaces) drop_entry(history, options.replaces);
      }
      entry = begin_change(history, options.place);
      const before = (await asked).last_seq;
      const fresh = await refresh_view();
      const stored = !(fresh && fresh.last_seq === before);
      const stands = end_change(history, entry, stored, fresh?.undo_id);
      history_changed();
      if (!stored) return false;
      api.syncSoon().catch(() => {});
      // An undo pressed meanwhile has taken it back and shown its own toast.
      if (!stands && fresh?.undo_id) return true;
      if (options.say) show_toast({ text: options.say, action: 'undo', say: true });
      else if (fresh?.undo) show_toast({ text: fresh.undo, action: 'undo', named: !env.phone });
      return true;
    } catch (e) {
      if (entry) {
        end_change(history, entry, true, null);
        history_changed();
      }
      show_error(e);
      return false;
    }
  }

  async function go_to_place(place) {
    if (place?.home) {
      if (get().home) await refresh_view();
      else go_home();
    } else if (place && !nav_equal(place.nav, get().nav)) {
      set_home(false);
      set_nav(place.nav);
    } else {
      if (place) set_home(false);
      await refresh_view();
    }
    if (place && !place.home) {
      select(place.item);
      if (place.task) reveal_task(place.task, true);
    }
    return take_side(await api.sidebar());
  }

  // Undo and redo of a sort change: the list takes `sort` again, in the view where it was set.
  function back_to_sort(entry, sort, toast) {
    history_changed();
    sorts.put(entry.change.list, sort);
    if (!nav_equal(entry.nav, get().nav)) go_to(entry.nav);
    show_toast(toast);
  }

  // A tick still waiting on top of the history is taken back first (nothing was sent);
  // anything else is the backend's undo, with the ticks whose wait ends meanwhile held back.
  function undo_change() {
    const tick = in_flight.take_back_top();
    if (!tick) return in_flight.run(undo_stored);
    show_toast({ text: `Undid: ${tick.label}` });
    return Promise.resolve();
  }

  async function undo_stored() {
    try {
      const h = (await api.sidebar()).undo_id;
      const entry = top(history.undo);
      if (entry && entry.kind === 'sort') {
        undo_sort(history);
        return back_to_sort(entry, entry.change.prev, {
          text: 'Undid: Sort',
          action: 'undo',
          redo: true,
          named: !env.phone,
        });
      }
      const label = await api.undo();
      let place = null;
      if (label) {
        if (h) place = undo_place(history, h) ?? (await place_of_change(api, h, here()));
        after_undo(history, h, place);
        history_changed();
      }
      await go_to_place(place);
      show_toast(
        label ? { text: `Undid: ${label}`, action: 'undo', redo: true, say: true } : { text: 'Nothing to undo' },
      );
    } catch (e) {
      show_error(e);
    }
  }

  function redo_change() {
    return in_flight.run(redo_stored);
  }

  async function redo_stored() {
    try {
      const entry = top(history.redo);
      if (entry && entry.kind === 'sort') {
        redo_sort(history);
        return back_to_sort(entry, entry.change.next, { text: 'Redid: Sort', action: 'undo', named: !env.phone });
      }
      const label = await api.redo();
      let place = null;
      if (label) {
        place = pop_redo_place(history);
        if (!place) place = await place_of_change(api, (await api.sidebar()).undo_id, here());
      }
      const fresh = await go_to_place(place);
      if (label && fresh?.undo_id) {
        after_redo(history, fresh.undo_id, place);
        history_changed();
      }
      show_toast(
        label
          ? { text: `Redid: ${label}`, say: true, action: fresh?.undo ? 'undo' : undefined }
          : { text: 'Nothing to redo' },
      );
    } catch (e) {
      show_error(e);
    }
  }

  async function open_task(id) {
    try {
      const detail = await api.task(id);
      const to = await home_view_of_task(api, detail.row);
      await go_to_place({ nav: to, item: id, task: id, home: false });
    } catch {
      // a task that cannot be read is not opened
    }
  }

  function toggle_today(row) {
    const day = today();
    return run_change(() => api.updateTask(row.id, { my_day: row.my_day === day ? null : day }), { task: row.id });
  }

  async function move_to(id, target) {
    const stored = await run_change(() => api.moveTask(id, target), { task: id });
    if (!stored) show_toast({ text: 'Already there, nothing changed' });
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
  // on an open row waits a moment (in_flight.js) before it is sent.
  const list = {
    onSelect: (id) => (get().selected === id ? close_editor() : select(id)),
    onTick: (row) => (row.status === 'open' ? in_flight.tick(row, place_of(row.id)) : list.onReopen(row.id)),
    onReopen: (id) => run_change(() => api.reopen(id), { task: id }),
    onStar: (row) => run_change(() => api.updateTask(row.id, { important: !row.important }), { task: row.id }),
    onToday: toggle_today,
    onLater: (row) => run_change(() => api.updateTask(row.id, { later: row.up ? 1 : 0 }), { task: row.id }),
    onDelete: (row) => run_change(() => api.deleteTask(row.id), { task: row.id }),
    onInto: (id, target) => run_change(() => api.taskInto(id, target), { task: target }),
    onReorder: (ids) => {
      const nav = get().nav;
      sorts.change(sort_list_key(nav), MINE);
      return run_change(() => (nav.kind === 'today' ? api.reorderToday(ids) : api.reorder(ids)));
    },
    onMenu: (row, x, y) => set({ menu: { row, x, y } }),
    onToggleCompleted: () => {
      const shown = !get().show_completed;
      write_pref('brindo.showCompleted', shown ? '1' : '0');
      set({ show_completed: shown });
    },
  };

  // The row menu's actions for the row it was opened on.
  const row_menu = (row) => ({
    move: (target) => move_to(row.id, target),
    into: (target) => run_change(() => api.taskInto(row.id, target), { task: target }),
    open: () => select(row.id),
    complete: () =>
      run_change(() => (row.status === 'open' ? api.complete(row.id, seen_occurrence(row)) : api.reopen(row.id)), {
        task: row.id,
      }),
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

  const capture = (text) => run_change(() => api.capture(text, capture_placement(get().nav, today())));
  const capture_home = (text) => run_change(() => api.capture(text, {}), { say: `Added to the Inbox: ${text}` });

  async function import_done(report) {
    set({ import_from: null });
    await refresh_view();
    show_toast({ text: import_summary(report), action: 'undo', say: true });
  }

  // The page's first reads, asked for as soon as the page's script runs, before anything else
  // is queued.
  function load() {
    refresh_view();
    // A phone that does not sync yet starts on the welcome screen, unless it was skipped.
    if (env.phone && read_pref('welcome-skipped') !== '1') {
      api.syncInfo().then(
        (info) => !info.enabled && set({ welcome: true }),
        () => {},
      );
    }
  }

  // Start of the window: the version, the listeners, the day check and the
  // tapped task. Answers the function that stops them.
  function start() {
    env.app_version().then(
      (version) => set({ version }),
      () => {},
    );
    const stops = [
      env.listen(events.open_task, ({ payload }) => open_task(payload)),
      env.listen(events.captured, () => refresh_view()),
    ];
    let seen_day = local_today();
    const day_check = setInterval(() => {
      if (local_today() !== seen_day) {
        seen_day = local_today();
        refresh_view();
      }
    }, 60000);
    const tapped = env.phone
      ? 0
      : set_timeout(() => {
          api.takeTapped().then(
            (id) => id && open_task(id),
            () => {},
          );
        }, 700);
    return () => {
      clearInterval(day_check);
      clear_timeout(tapped);
      for (const stop of stops) stop.then((f) => f());
    };
  }

  return {
    store,
    history,
    sorts,
    ticks: in_flight.ticks,
    // The undo label of a tick waiting on top of the history, else none.
    waiting_tick_label: () => {
      const entry = history.undo.at(-1);
      return entry?.kind === 'tick' && !entry.sent ? entry.label : null;
    },
    today,
    show_toast,
    show_error,
    select,
    close_editor,
    reveal_task,
    refresh_view,
    run_change,
    go_to,
    go_home,
    go_to_place,
    undo_change,
    redo_change,
    open_task,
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
    import_done,
    load,
    start,
    set: (patch) => set(patch),
  };
}
