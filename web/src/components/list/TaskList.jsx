// The tasks of one view: open rows in their groups, the finished rows under "Completed" or
// behind the completed toggle, and revealing a row. A long list is windowed (use_window.js):
// only the items in and near the scrolled area are drawn. A tick goes to `onTick`; the rows
// shown ticked meanwhile are `ticks` (the window's, followed row by row).
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { drag_state } from '../../lib/drag_state.js';
import { list_items } from '../../lib/rows.js';
import { completed_toggle_text } from '../../lib/rows.js';
import { use_drag_scroll } from './drag_scroll.js';
import { make_estimates } from './estimates.js';
import { use_list_keys } from './list_keys.js';
import { make_row_drag } from './row_drag.js';
import { press_of } from '../changed_lately.js';
import { use_slid_rows } from './slid_rows.js';
import { TaskItem } from './TaskItem.jsx';
import { use_window } from './use_window.js';

const REVEAL_TRIES = 40;
const PLACE_TRIES = 200; // a row brought to a place: up to 10 s of scrolling and measuring

// Scrolls to the row of `reveal.id` once it is in the list (the list may come with the next
// read of the view, which a busy machine can take seconds for), then flashes it when asked.
// With `reveal.at` the row's top is brought to that many pixels below the scrolled area's top,
// and held there while the rows drawn around it are measured.
function use_reveal(reveal, items, v, scroller) {
  const latest = useRef(items);
  latest.current = items;
  useEffect(() => {
    if (!reveal) return undefined;
    let timer;
    let attempts = 0;
    let steady = 0;
    const aligned = typeof reveal.at === 'number';
    const tries = aligned ? PLACE_TRIES : REVEAL_TRIES;
    const flash = (element) => {
      element.scrollIntoView({ block: 'nearest' });
      if (!reveal.flash) return;
      element.classList.remove('flash');
      void element.offsetWidth;
      element.classList.add('flash');
      timer = setTimeout(() => element.classList.remove('flash'), 1700);
    };
    // Answers whether the row stands where it was asked for, or as near as the area scrolls.
    const place = (element) => {
      const area = scroller();
      const off = element.getBoundingClientRect().top - area.getBoundingClientRect().top - reveal.at;
      if (Math.abs(off) < 1) return true;
      const was = area.scrollTop;
      area.scrollTop += off;
      return area.scrollTop === was;
    };
    const attempt = () => {
      attempts += 1;
      const index = latest.current.findIndex((item) => item.id === reveal.id);
      if (index < 0) {
        if (attempts < tries) timer = setTimeout(attempt, 100);
        return;
      }
      const shown = document.querySelector(`[data-task="${CSS.escape(reveal.id)}"]`);
      if (shown && !aligned) return flash(shown);
      if (shown) {
        steady = place(shown) ? steady + 1 : 0;
        if (steady < 3 && attempts < tries) timer = setTimeout(attempt, 50);
        return;
      }
      // Drawn once the list has scrolled to it.
      v.scrollToIndex(index, { align: aligned ? 'start' : 'center' });
      if (attempts < tries) timer = setTimeout(attempt, 50);
    };
    timer = setTimeout(attempt, 0);
    return () => clearTimeout(timer);
    // a new request is a new counter
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [reveal?.n]);
}

// Shows the row a press did not act on: it flashes, as a row brought into view does.
function show_refused(box, id) {
  const element = box?.querySelector(`[data-task="${CSS.escape(id)}"]`);
  if (!element) return;
  element.classList.remove('flash');
  void element.offsetWidth;
  element.classList.add('flash');
  setTimeout(() => element.classList.remove('flash'), 1700);
}

export function TaskList(props) {
  const {
    rows,
    completed = [],
    today,
    selected,
    editor,
    reveal,
    groupBy,
    doneMode,
    showCompleted,
    hide,
    empty,
    ticks,
  } = props;
  const [indicator, set_indicator_state] = useState(null);
  const latest = useRef(props);
  latest.current = props;
  const estimates = useRef(null);
  if (!estimates.current) estimates.current = make_estimates(() => latest.current.hide ?? {});
  const indicator_ref = useRef(null);
  const drag = useRef(null);
  if (!drag.current) {
    const set_indicator = (value) => {
      indicator_ref.current = value;
      set_indicator_state(value);
    };
    drag.current = make_row_drag(
      () => latest.current,
      () => indicator_ref.current,
      set_indicator,
    );
  }

  // Stable callbacks, so that memoised rows do not redraw when the list does.
  const handlers = useRef(null);
  const slid = useRef(null);
  if (!handlers.current) {
    const call = (name, ...args) => latest.current[name]?.(...args);
    handlers.current = {
      onSelect: (id) => call('onSelect', id),
      onStar: (row) => call('onStar', row),
      onToday: (row) => call('onToday', row),
      onLater: (row) => call('onLater', row),
      onDelete: (row) => call('onDelete', row),
      // A click on a check that came there after it was pressed (the list moved, the page had
      // the press late) was meant for what stood there then: it ticks that row, or none when the
      // place had just changed, and then the row under the pointer flashes. The tick's wait
      // counts from when the person clicked, however late the page had it.
      onTick: (row, event) => {
        const press = press_of(event);
        const aimed = slid.current(row, press ?? { at: event?.timeStamp ?? performance.now() });
        if (aimed) return call('onTick', aimed, press?.late);
        show_refused(box.current, row.id);
      },
      onMenu: (row, event) => {
        event.preventDefault();
        call('onMenu', row, event.clientX, event.clientY);
      },
      onToggleCompleted: () => call('onToggleCompleted'),
    };
  }
  const h = handlers.current;

  const show_finished = doneMode === 'always' || showCompleted;
  const editing = editor ? selected : null;
  const reorder = !!props.onReorder;
  const list = useMemo(
    () =>
      list_items({
        rows,
        completed,
        group_by: groupBy,
        done_mode: doneMode,
        show_completed: showCompleted,
        editing,
        reorder,
      }),
    [rows, completed, groupBy, doneMode, showCompleted, editing, reorder],
  );
  const { items, finished } = list;

  const box = useRef(null);
  const focused = useRef(null); // the key of the item holding the focus
  const scroller = () => box.current?.closest('.main') ?? null;
  const v = use_window({
    items,
    estimate: estimates.current.estimate,
    measured: estimates.current.measured,
    scroller,
    list: box,
    pinned: () => {
      const keys = [focused.current, drag_state.taskId, editor ? `edit:${selected}` : null];
      return keys.filter(Boolean).map((key) => items.findIndex((item) => item.key === key));
    },
  });
  use_reveal(reveal, items, v, scroller);
  slid.current = use_slid_rows(items, v, scroller);
  use_drag_scroll(scroller);
  use_list_keys(v, scroller);

  // The rows of the view the user just left, until the new view's come.
  const stale = props.stale ? ' loading' : '';
  const inert = props.stale ? { inert: true, 'aria-busy': 'true' } : { inert: false };

  const toggle = (shown) =>
    doneMode === 'toggle' && finished > 0 ? (
      <button class="show-completed" onClick={h.onToggleCompleted}>
        {completed_toggle_text(shown, finished)}
      </button>
    ) : null;

  if (items.length === 0 || (items.length === 1 && items[0].kind === 'toggle')) {
    return (
      <div class={`task-list${stale}`} data-list={props.shownKey} {...inert}>
        <div class="empty">{empty}</div>
        {toggle(show_finished)}
      </div>
    );
  }

  const marks = (id) => (indicator && indicator.id === id ? ` drop-${indicator.pos}` : '');
  const task_item = (row) => (
    <TaskItem
      row={row}
      hide={hide}
      today={today}
      selected={row.id === selected}
      ticks={ticks}
      onSelect={h.onSelect}
      onTick={h.onTick}
      onStar={h.onStar}
      onToday={h.onToday}
      onLater={props.onLater ? h.onLater : undefined}
      onDelete={props.onDelete ? h.onDelete : undefined}
    />
  );
  const draw = (item) => {
    if (item.kind === 'head') {
      return (
        <h3 class="group-head">
          {item.title} <span class="muted">{item.count}</span>
          {item.done && toggle(true)}
        </h3>
      );
    }
    if (item.kind === 'toggle') return toggle(false);
    if (item.kind === 'tip') {
      return (
        <p class="muted small tip">
          Drag to reorder, onto another task to make it a step, or onto the sidebar to move. Right-click for more.
        </p>
      );
    }
    const { row } = item;
    if (item.kind === 'editor') {
      return (
        <div class={`inline-edit-wrap${marks(row.id)}`} data-task={row.id} {...drag.current.editor(row)}>
          {editor(row.id, task_item(row))}
        </div>
      );
    }
    return (
      <div
        class={`drop-wrap${marks(row.id)}`}
        data-task={row.id}
        draggable={row.status === 'open'}
        {...drag.current.row(row, item.group, item.ids)}
        onContextMenu={(event) => h.onMenu(row, event)}
      >
        {task_item(row)}
      </div>
    );
  };

  // The drawn items, each group's in a section of its own.
  const margin = v.options.scrollMargin;
  const sections = [];
  for (const at of v.getVirtualItems()) {
    const item = items[at.index];
    if (!item) continue;
    const drawn = (
      <div
        key={item.key}
        class={`window-item ${item.kind}${at.index === 0 ? ' first' : ''}`}
        data-index={at.index}
        ref={v.measureElement}
        style={{ top: `${at.start - margin}px` }}
      >
        {draw(item)}
      </div>
    );
    const last = sections[sections.length - 1];
    if (last && last.group === item.section) last.items.push(drawn);
    else sections.push({ group: item.section, items: [drawn] });
  }
  return (
    <div
      class={`task-list windowed${stale}`}
      data-list={props.shownKey}
      {...inert}
      ref={box}
      style={{ height: `${v.getTotalSize()}px` }}
      onFocusIn={(event) => {
        const at = event.target.closest?.('.window-item')?.dataset.index;
        focused.current = at === undefined ? null : (items[Number(at)]?.key ?? null);
      }}
      onFocusOut={() => {
        focused.current = null;
      }}
    >
      {sections.map((section) => (
        <section key={`g:${section.group}`}>{section.items}</section>
      ))}
    </div>
  );
}
