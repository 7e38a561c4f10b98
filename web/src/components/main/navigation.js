// Where the window is and what it shows: the selected task, Home or a view, and the reads that
// refresh it. A refresh asks for all its reads at once and shows each reply as it comes,
// keeping the parts that did not change as they were.
import { local_today } from '../../lib/dates.js';
import { set_icon_map } from '../../lib/icons.js';
import { keep_unchanged } from '../../lib/keep_unchanged.js';
import { is_list_kind, list_key, nav_equal } from '../../lib/nav.js';
import { home_view_of_task } from '../../lib/places.js';

const ITEM_KINDS = ['project', 'area', 'context'];

export function make_navigation({ store, api, env, show_error }) {
  const get = store.get;
  const set = store.set;
  let reveals = 0;
  let to_top = false; // the next rows of the shown list are a new view's: scroll to its top

  const today = () => get().side?.today ?? local_today();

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
    return take_reads(asked);
  }

  function set_home(next) {
    if (get().home !== next) env.scroll_top();
    set({ home: next });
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

  // Shows `place` (where a change was made: {nav, item, task, home}), selecting its item and
  // flashing its task; answers the sidebar read after it.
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

  async function open_task(id) {
    try {
      const detail = await api.task(id);
      const to = await home_view_of_task(api, detail.row);
      await go_to_place({ nav: to, item: id, task: id, home: false });
    } catch {
      // a task that cannot be read is not opened
    }
  }

  return {
    today,
    select,
    close_editor,
    reveal_task,
    refresh_view,
    go_to,
    go_home,
    go_to_place,
    open_task,
  };
}
