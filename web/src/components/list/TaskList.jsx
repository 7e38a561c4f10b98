// The tasks of one view: open rows in their groups, the finished rows under "Completed" or
// behind the completed toggle, ticking with its short wait, and revealing a row.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { completed_toggle_text, group_rows } from '../../lib/rows.js';
import { make_ticks } from '../../lib/ticks.js';
import { make_row_drag } from './row_drag.js';
import { TaskItem } from './TaskItem.jsx';

const TICK_MS = 700;
const FIRST_ROWS = 120; // drawn at once; the rest follow in the next frames
const MORE_ROWS = 600;

// How many rows to draw: a long list is drawn in slices so that a view shows at once.
function use_drawn_count(total, list_identity) {
  const [count, set_count] = useState(FIRST_ROWS);
  useLayoutEffect(() => set_count(FIRST_ROWS), [list_identity]);
  useEffect(() => {
    if (count >= total) return undefined;
    const timer = setTimeout(() => set_count((n) => n + MORE_ROWS), 0);
    return () => clearTimeout(timer);
  }, [count, total]);
  return count;
}

function use_reveal(reveal) {
  useEffect(() => {
    if (!reveal) return undefined;
    let timer;
    let attempts = 0;
    const attempt = () => {
      attempts += 1;
      const element = document.querySelector(`[data-task="${CSS.escape(reveal.id)}"]`);
      if (!element) {
        // The row comes with the next read of the view, which a busy machine can take seconds for.
        if (attempts < 40) timer = setTimeout(attempt, 100);
        return;
      }
      element.scrollIntoView({ block: 'nearest' });
      if (reveal.flash) {
        element.classList.remove('flash');
        void element.offsetWidth;
        element.classList.add('flash');
        timer = setTimeout(() => element.classList.remove('flash'), 1700);
      }
    };
    timer = setTimeout(attempt, 0);
    return () => clearTimeout(timer);
  }, [reveal?.n]);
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
  } = props;
  const ticks = useRef(null);
  if (!ticks.current) ticks.current = make_ticks();
  const [indicator, set_indicator_state] = useState(null);
  const latest = useRef(props);
  latest.current = props;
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
  use_reveal(reveal);

  // Stable callbacks, so that memoised rows do not redraw when the list does.
  const handlers = useRef(null);
  if (!handlers.current) {
    const call = (name, ...args) => latest.current[name]?.(...args);
    handlers.current = {
      onSelect: (id) => call('onSelect', id),
      onStar: (row) => call('onStar', row),
      onToday: (row) => call('onToday', row),
      onLater: (row) => call('onLater', row),
      onDelete: (row) => call('onDelete', row),
      // The row shows done at once; after the wait it is completed, and it shows done until the
      // refresh after that has taken it away (or, if it stays, shows it as it is now).
      onTick: (row) => {
        if (row.status !== 'open') return call('onReopen', row.id);
        ticks.current.add(row.id);
        setTimeout(async () => {
          try {
            await call('onComplete', row.id);
          } finally {
            ticks.current.delete(row.id);
          }
        }, TICK_MS);
        return undefined;
      },
    };
  }
  const h = handlers.current;

  const open = rows.filter((row) => row.status === 'open');
  const finished = rows.filter((row) => row.status !== 'open').concat(completed);
  const show_finished = doneMode === 'always' || showCompleted;
  const toggle =
    doneMode === 'toggle' && finished.length > 0 ? (
      <button class="show-completed" onClick={() => latest.current.onToggleCompleted?.()}>
        {completed_toggle_text(show_finished, finished.length)}
      </button>
    ) : null;
  const drawn = use_drawn_count(open.length + (show_finished ? finished.length : 0), props.listKey);

  if (open.length === 0 && (!show_finished || finished.length === 0)) {
    return (
      <div class="task-list" data-list={props.shownKey}>
        <div class="empty">{empty}</div>
        {toggle}
      </div>
    );
  }

  let budget = drawn;
  const marks = (id) => (indicator && indicator.id === id ? ` drop-${indicator.pos}` : '');
  const item = (row) => (
    <TaskItem
      row={row}
      hide={hide}
      today={today}
      selected={row.id === selected}
      ticks={ticks.current}
      onSelect={h.onSelect}
      onTick={h.onTick}
      onStar={h.onStar}
      onToday={h.onToday}
      onLater={props.onLater ? h.onLater : undefined}
      onDelete={props.onDelete ? h.onDelete : undefined}
    />
  );
  const draw = (row, group, section_ids) => {
    if (budget <= 0) return null;
    budget -= 1;
    if (row.id === selected && editor) {
      return (
        <div class={`inline-edit-wrap${marks(row.id)}`} key={row.id} data-task={row.id} {...drag.current.editor(row)}>
          {editor(row.id, item(row))}
        </div>
      );
    }
    return (
      <div
        class={`drop-wrap${marks(row.id)}`}
        key={row.id}
        data-task={row.id}
        draggable={row.status === 'open'}
        {...drag.current.row(row, group, section_ids)}
        onContextMenu={(event) => {
          event.preventDefault();
          latest.current.onMenu?.(row, event.clientX, event.clientY);
        }}
      >
        {item(row)}
      </div>
    );
  };

  const groups = group_rows(open, groupBy).map((group) => ({ ...group, ids: group.rows.map((r) => r.id) }));
  return (
    <div class="task-list" data-list={props.shownKey}>
      {groups.map((group) => (
        <section key={`g:${group.title}`}>
          {group.title && (
            <h3 class="group-head">
              {group.title} <span class="muted">{group.rows.length}</span>
            </h3>
          )}
          {group.rows.map((row) => draw(row, group.title, group.ids))}
        </section>
      ))}
      {show_finished && finished.length > 0 && (
        <section key="g:completed">
          <h3 class="group-head">
            Completed <span class="muted">{finished.length}</span>
            {toggle}
          </h3>
          {finished.map((row) => draw(row, 'Completed', []))}
        </section>
      )}
      {!show_finished && toggle}
      {props.onReorder && (
        <p class="muted small tip">
          Drag to reorder, onto another task to make it a step, or onto the sidebar to move. Right-click for more.
        </p>
      )}
    </div>
  );
}
