// The shown view's list (and, on the Scheduled calendar, the month and the day's heading),
// drawn for the nav its rows were read for: a click on another view changes the header at
// once, while this stays as it is until the new view's rows come and replace it. Meanwhile the
// old rows are marked as loading and take no clicks, so that nothing lands on a task of the
// view the user left.
import { memo } from 'preact/compat';
import { useMemo } from 'preact/hooks';
import { date_key, day_heading } from '../../lib/calendar.js';
import { can_reorder, list_key, nav_equal, sort_list_key } from '../../lib/nav.js';
import { is_phone } from '../../lib/phone.js';
import { sort_rows } from '../../lib/sort.js';
import { find_item } from '../../lib/view_texts.js';
import { MonthCalendar } from '../home/MonthCalendar.jsx';
import { HelpCard, has_help_card } from '../HelpCard.jsx';
import { TaskList } from '../list/TaskList.jsx';
import { TaskEditor } from '../editor/TaskEditor.jsx';
import { GivenToPicker } from '../share/GivenToPicker.jsx';
import { use_sort } from '../SortControl.jsx';
import { use_store } from '../use_store.js';

const SHOWN = [
  'nav',
  'rows_nav',
  'rows',
  'completed',
  'side',
  'selected',
  'reveal',
  'refreshes',
  'show_completed',
  'help',
  'sched_calendar',
  'cal_day',
  'resumed_editor',
];

function ShownListView({ win }) {
  const s = use_store(win.store, SHOWN);
  const c = win.controller;
  const nav = s.rows_nav ?? { kind: '' };
  const { kind } = nav;
  const { side } = s;
  const today = c.today();
  const [sort] = use_sort(c.sorts, sort_list_key(nav));
  const sorted_rows = useMemo(() => sort_rows(s.rows, sort), [s.rows, sort]);
  const sorted_completed = useMemo(() => sort_rows(s.completed, sort), [s.completed, sort]);
  const item_name = find_item(side, nav)?.name;
  const hide = useMemo(
    () => ({
      area: kind === 'next' || kind === 'area' || kind === 'project',
      project: kind === 'project',
      context: kind === 'context' ? item_name : undefined,
      today: kind === 'today',
    }),
    [kind, item_name],
  );
  if (!s.rows_nav) return null;
  const shown_key = list_key(nav);
  const stale = !nav_equal(nav, s.nav);
  const card = has_help_card(kind);
  const how = () => c.set({ how: true });
  const in_calendar = kind === 'scheduled' && s.sched_calendar;
  const shown_day = s.cal_day ?? today;
  const on_day = (rows) => (in_calendar ? rows.filter((row) => date_key(row) === shown_day) : rows);

  const task_editor = (id, placeholder) => (
    <TaskEditor
      key={id}
      placeholder={placeholder}
      inline={!is_phone}
      sheet={is_phone}
      id={id}
      scrollIn={id !== s.resumed_editor}
      refreshKey={s.refreshes}
      side={side}
      act={c.run_change}
      ticks={c.ticks}
      onCheck={c.list.onTick}
      sorts={c.sorts}
      makeProject={c.make_project}
      close={() => {
        c.close_editor();
        c.reveal_task(id, false);
      }}
      onDeleted={c.close_editor}
      givenTo={(props) => <GivenToPicker {...props} />}
    />
  );

  return (
    <>
      {in_calendar && (
        <>
          <MonthCalendar
            rows={sorted_rows}
            today={today}
            day={shown_day}
            onDay={(day) => {
              c.set({ cal_day: day });
              c.close_editor();
            }}
            onOpen={(id, day) => {
              c.set({ cal_day: day });
              c.select(id);
            }}
          />
          <h2 class="sched-day-head">
            {day_heading(shown_day)}
            {shown_day === today && <span class="muted"> (today)</span>}
          </h2>
        </>
      )}
      <TaskList
        key={shown_key}
        listKey={shown_key}
        shownKey={shown_key}
        stale={stale}
        rows={on_day(sorted_rows)}
        completed={on_day(sorted_completed)}
        today={today}
        selected={s.selected}
        reveal={s.reveal}
        groupBy={kind === 'next' ? 'area' : kind === 'area' ? 'list' : undefined}
        doneMode={kind === 'logbook' ? 'always' : 'toggle'}
        showCompleted={s.show_completed}
        hide={hide}
        empty={
          // The view left says nothing of the one coming: not its help, nor that it is empty.
          stale ? null : in_calendar ? (
            'Nothing on this day.'
          ) : card && !s.help ? (
            <HelpCard kind={kind} onHowBrindo={how} />
          ) : (
            'Nothing here.'
          )
        }
        editor={side ? task_editor : undefined}
        {...c.list}
        ticks={c.ticks}
        onReorder={can_reorder(kind) ? c.list.onReorder : undefined}
      />
    </>
  );
}

// Drawn again only for what it reads from the store, never because the pane around it was.
export const ShownList = memo(ShownListView);
