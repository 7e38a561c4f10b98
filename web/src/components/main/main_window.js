// The main window's parts wired to the page: its store, its controller over the command table
// and the shell, and refs of the elements the controller and the keys reach (the main area, the
// capture and search boxes), which the views fill in. The first reads are asked for here, as
// the page's script starts, and where the user is goes on being kept for a reload (resume.js).
import { api, direct, stored_by } from '../../bridge/api.js';
import { draw_today_badge } from '../../bridge/badge.js';
import { app_version, listen } from '../../bridge/shell.js';
import { has_capture_box, list_key } from '../../lib/nav.js';
import { is_phone } from '../../lib/phone.js';
import { presses_kept } from '../../lib/kept_presses.js';
import { forget_resume, kept_press, read_draft, read_resume, write_resume } from '../../lib/resume.js';
import { kept_captures } from '../../lib/sent_captures.js';
import { box_coming_back } from '../box_draft.js';
import { expect_typed_back, typed_back } from '../typed_back.js';
import { make_window_controller } from './window_controller.js';
import { initial_window_state, make_store } from './window_state.js';

const KEEP_MS = 250; // the scroll is kept at most this often

export function make_main_window() {
  const dom = { main: { current: null }, capture: { current: null }, search: { current: null } };
  // Before anything is kept again; a thought kept as sent holds the press of its Enter.
  presses_kept(kept_press({ more: kept_captures(['list', 'home']).map((sent) => sent.press) }));
  const resume = read_resume();
  // Keys and clicks held for the page wait until the place it comes back to is drawn (a list's
  // rows, Home's cards), so that a click lands on what was under it when it was made.
  expect_typed_back([...fields_coming_back(resume), ...(resume ? ['place'] : [])]);
  const store = make_store(initial_window_state(resume));
  const env = {
    listen,
    app_version,
    draw_badge: draw_today_badge,
    blur: () => document.activeElement?.blur?.(),
    scroll_top: () => {
      if (dom.main.current) dom.main.current.scrollTop = 0;
    },
    phone: is_phone,
  };
  const controller = make_window_controller({ store, api, direct, env, stored_by });
  controller.load();
  const end_place = keep_place(store, dom, controller, resume);
  // The desktop program, before it ends as it should (Quit, --quit, a logout), asks the page to
  // store what it still holds and waits a while for the answer: the field being typed in is
  // left, which saves it as leaving it always does, and the waiting ticks are sent. Such an end
  // is a page's ordinary one: once all of it is stored, where the user was is forgotten, and
  // the next start opens as any start does (a page cut off before that comes back to it). A
  // field's text whose save failed is not stored: the next start comes back to it.
  window.__brindoFlush = () => {
    leave_field();
    return controller.flush().then(() => {
      if (!read_draft()) end_place();
      return true;
    });
  };
  return { store, controller, dom };
}

// The fields whose text typed before the page was loaded again comes back: the open editor's
// field, and the capture box of the place the page comes back to.
function fields_coming_back(resume) {
  const box = box_coming_back();
  if (!resume) return [];
  const fields = [];
  if (resume.selected && read_draft()?.task === resume.selected) fields.push('editor');
  const shown = box && (box.where === 'home' ? !!resume.home : !resume.home && has_capture_box(resume.nav.kind));
  if (shown) fields.push('box');
  return fields;
}

// The focused text field is left, as a click elsewhere would leave it (an editor field saves).
function leave_field() {
  const field = document.activeElement;
  if (field?.matches?.('input, textarea')) field.blur();
}

// The list item at the top of the main area: the first drawn one (a row or the open editor)
// whose bottom is below the area's top, by its task id, and how far its top stands below the
// area's (negative when it is partly scrolled away). A windowed list draws only the rows near
// the scrolled area, so a row, not a pixel offset, says where the user was.
function top_item(area) {
  if (!area) return null;
  const edge = area.getBoundingClientRect().top;
  for (const element of area.querySelectorAll('.task-list [data-task]')) {
    const box = element.getBoundingClientRect();
    if (box.bottom > edge + 1) return { id: element.dataset.task, offset: Math.round(box.top - edge) };
  }
  return null;
}

// Keeps the view, Home, the open editor, the search text and the scroll (the item at the top,
// and the pixels for views without rows) for a page loaded again (resume.js); after a reload,
// brings the item that was at the top back there once the restored view's rows are drawn. A
// page that ends as pages do (a reload asked for, a page closed, the program quitting: the
// function answered) forgets it, so only a page whose web process died or whose program
// crashed comes back this way; any other load starts from the stored preferences.
function keep_place(store, dom, controller, resume) {
  let scroll = resume?.scroll ?? 0;
  let top = resume?.top ?? null;
  let pending = resume && !resume.home ? list_key(resume.nav) : null;
  // Home's cards come with the sidebar's first read.
  let home_pending = !!resume?.home;
  const keep = () => {
    if (ended) return;
    const { nav, home, selected, search } = store.get();
    write_resume({ nav, home, selected, search, scroll, top });
  };
  let timer = 0;
  const on_scroll = () => {
    if (pending !== null) return; // the restored place is being brought back
    scroll = dom.main.current?.scrollTop ?? 0;
    top = top_item(dom.main.current);
    if (!timer) {
      timer = setTimeout(() => {
        timer = 0;
        keep();
      }, KEEP_MS);
    }
  };
  let ended = false;
  const end = () => {
    ended = true;
    clearTimeout(timer);
    forget_resume();
  };
  // A page that the person leaves (a reload, a page closed) is asked first whether it may go;
  // a page whose program crashed is only hidden, by its web process as it ends after it, and
  // keeps the place for the program started again.
  let leaving = false;
  globalThis.addEventListener?.('beforeunload', () => {
    leaving = true;
  });
  globalThis.addEventListener?.('pageshow', () => {
    leaving = false;
  });
  globalThis.addEventListener?.('pagehide', () => {
    if (leaving) end();
  });
  // The place is drawn and painted: what the shell held may go to the page.
  const placed = () => requestAnimationFrame(() => requestAnimationFrame(() => typed_back('place')));
  // Once the restored view's rows are drawn: its top item is revealed at its place, or, when
  // it is gone (or the view has no rows), the pixels are.
  const come_back = (state) => {
    const to = scroll;
    const item = top;
    pending = null;
    const listed = (rows) => rows.some((row) => row.id === item?.id);
    if (item && state.rows_nav && (listed(state.rows) || listed(state.completed))) {
      controller.reveal_task(item.id, false, item.offset);
      placed();
    } else {
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          dom.main.current?.scrollTo({ top: to });
          placed();
        }),
      );
    }
  };
  let seen = null;
  let area = null;
  store.subscribe((state) => {
    if (dom.main.current !== area) {
      area?.removeEventListener('scroll', on_scroll);
      area = dom.main.current;
      area?.addEventListener('scroll', on_scroll, { passive: true });
    }
    if (home_pending && state.side) {
      home_pending = false;
      placed();
    }
    if (
      pending !== null &&
      ((state.rows_nav && list_key(state.rows_nav) === pending) ||
        (!state.home && state.side && state.nav.kind === 'projects'))
    ) {
      come_back(state);
    }
    const now = [state.nav, state.home, state.selected, state.search];
    if (seen && now.every((value, i) => value === seen[i])) return;
    if (seen && (state.nav !== seen[0] || state.home !== seen[1])) {
      scroll = 0;
      top = null;
    } else if (seen && pending === null) {
      top = top_item(dom.main.current) ?? top;
    }
    seen = now;
    keep();
  });
  return end;
}
