// The Scheduled view as a month calendar: each task on its due date (else its start date),
// three per day and a count of the rest; paging by month and back to today.
import { useEffect, useMemo, useState } from 'preact/hooks';
import {
  CELL_TASKS,
  cal_task,
  is_late,
  month_cells,
  month_of,
  month_title,
  rows_by_day,
  shift_month,
  WEEKDAY_NAMES,
} from '../../lib/calendar.js';

function DayCell({ day, tasks, today, selected, onDay, onOpen }) {
  const classes = ['sched-cal-cell'];
  if (day === today) classes.push('today');
  if (day === selected) classes.push('sel');
  if (tasks.some((row) => is_late(row, today))) classes.push('late');
  return (
    <div
      class={classes.join(' ')}
      role="button"
      tabindex={0}
      data-day={day}
      onClick={() => onDay(day)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') onDay(day);
      }}
    >
      <span class="sched-cal-num">{Number(day.slice(8))}</span>
      {tasks.length > 0 && <span class="sched-cal-n">{tasks.length}</span>}
      {tasks.slice(0, CELL_TASKS).map((row) => {
        const shown = cal_task(row, today);
        return (
          <button
            key={row.id}
            class={shown.cls}
            title={shown.title}
            onClick={(event) => {
              event.stopPropagation();
              onOpen(row.id, day);
            }}
          >
            {shown.text}
          </button>
        );
      })}
      {tasks.length > CELL_TASKS && <span class="sched-cal-more">+{tasks.length - CELL_TASKS} more</span>}
    </div>
  );
}

export function MonthCalendar({ rows, today, day, onDay, onOpen }) {
  const [month, set_month] = useState(() => month_of(day));
  useEffect(() => set_month(month_of(day)), [day]);
  const by_day = useMemo(() => rows_by_day(rows), [rows]);
  const { name, year } = month_title(month);
  return (
    <div class="sched-cal">
      <div class="sched-cal-head">
        <button title="Previous month" aria-label="Previous month" onClick={() => set_month(shift_month(month, -1))}>
          ‹
        </button>
        <b>
          {name} {year}
        </b>
        <button title="Next month" aria-label="Next month" onClick={() => set_month(shift_month(month, 1))}>
          ›
        </button>
        <button
          class="sched-cal-today"
          onClick={() => {
            set_month(month_of(today));
            onDay(today);
          }}
        >
          Today
        </button>
      </div>
      <div class="sched-cal-grid">
        {WEEKDAY_NAMES.map((name) => (
          <div key={name} class="sched-cal-dow">
            {name}
          </div>
        ))}
        {month_cells(month).map((cell, i) =>
          cell ? (
            <DayCell
              key={cell}
              day={cell}
              tasks={by_day.get(cell) || []}
              today={today}
              selected={day}
              onDay={onDay}
              onOpen={onOpen}
            />
          ) : (
            <div key={`e${i}`} class="sched-cal-cell empty" />
          ),
        )}
      </div>
    </div>
  );
}
