// A date button with its pop-over: shortcuts, a month grid and, for a reminder, a time, the
// "Before due..." editor and saving by a click outside once a day or time was picked.
import { useRef, useState } from 'preact/hooks';
import { day_label, reminder_label, split_reminder, time_label } from '../../lib/dates.js';
import {
  before_count,
  before_due_target,
  before_unit_label,
  date_shortcuts,
  day_of,
  is_past,
  reminder_shortcuts,
} from '../../lib/pickers.js';
import { MonthGrid } from './MonthGrid.jsx';
import { TimePicker } from './TimePicker.jsx';
import { use_dismiss, use_keep_inside } from './popover.js';

const pad2 = (n) => String(n).padStart(2, '0');

function BeforeDue({ s, set, due, repeats, pick }) {
  const target = before_due_target(due, s.count, s.unit, s.time);
  const past = is_past(target, new Date());
  const { day } = split_reminder(target);
  const text = past
    ? repeats
      ? 'Save for the next repeats'
      : 'That time has passed'
    : `Save: ${day_label(day, s.today)} ${time_label(s.time)}`;
  return (
    <div class="before-due">
      <div class="before-row">
        <input
          type="number"
          min="1"
          max="99"
          aria-label="How many"
          value={s.count}
          onInput={(event) => set({ count: before_count(event.currentTarget.value) })}
        />
        <select
          aria-label="Days or weeks"
          value={s.unit}
          onChange={(event) => set({ unit: event.currentTarget.value })}
        >
          <option value="days">{before_unit_label('days', s.count)}</option>
          <option value="weeks">{before_unit_label('weeks', s.count)}</option>
        </select>
        <span class="muted">before due, at</span>
      </div>
      <TimePicker value={s.time} onChange={(time) => set({ time })} phone={s.phone} />
      <button type="button" class="primary cal-set" disabled={past && !repeats} onClick={() => pick(target)}>
        {text}
      </button>
    </div>
  );
}

export function DateMenu(props) {
  const { icon, empty, prefix, value, today, onChange, pastOk, time: reminder, due, repeats, phone } = props;
  const [s, set_s] = useState(() => ({
    open: false,
    grid: false,
    before: false,
    picked: false,
    day: today,
    at: '09:00',
    count: 2,
    unit: 'days',
    time: '09:00',
  }));
  const set = (change) => set_s((old) => ({ ...old, ...change }));
  const box = useRef(null);
  const pop = useRef(null);
  use_keep_inside(pop, [s.open, s.grid, s.before]);

  const close = () => set({ open: false, grid: false, before: false });
  const pick = (v) => {
    close();
    onChange(v);
  };
  const picked_value = `${s.day}T${s.at}`;
  use_dismiss(
    s.open,
    box,
    () => {
      if (reminder && s.grid && s.picked && !is_past(picked_value, new Date())) onChange(picked_value);
      close();
    },
    close,
  );

  // Showing the grid starts the picked day and time from the value, else an hour from now.
  function show_grid(from = s) {
    const change = { grid: true, picked: false };
    if (reminder) {
      if (value) {
        const { day, time } = split_reminder(value);
        Object.assign(change, { day, at: time || '09:00' });
      } else {
        const soon = new Date(Date.now() + 3600000);
        Object.assign(change, { day: day_of(soon), at: `${pad2(soon.getHours())}:00` });
      }
    }
    set({ ...from, ...change });
  }

  function toggle() {
    if (s.open) return close();
    if (reminder && value) return show_grid({ open: true });
    return set({ open: true });
  }

  const overdue = !reminder && !pastOk && value && value < today;
  const label = value ? (reminder ? reminder_label(value, today) : day_label(value, today)) : '';
  const shortcuts = reminder ? reminder_shortcuts({ today, now: new Date(), due, repeats }) : date_shortcuts(today);
  const past_pick = is_past(picked_value, new Date());
  return (
    <div class="datemenu" ref={box}>
      <button type="button" class={`datebtn${value ? ' set' : ''}${overdue ? ' overdue' : ''}`} onClick={toggle}>
        <span class="ico">{icon}</span>
        {value ? `${prefix} ${label}` : empty}
      </button>
      {value && (
        <button type="button" class="x small" title="Remove" onClick={() => onChange('')}>
          ×
        </button>
      )}
      {s.open && (
        <div class="popover" ref={pop}>
          {shortcuts.map((cut) => (
            <button type="button" key={cut.label} onClick={() => pick(cut.value)}>
              <span>{cut.label}</span>
              {cut.hint && <span class="muted">{cut.hint}</span>}
            </button>
          ))}
          {reminder && due && !s.grid && !s.before && (
            <button type="button" onClick={() => set({ before: true })}>
              Before due...
            </button>
          )}
          {reminder && due && s.before && (
            <BeforeDue s={{ ...s, today, phone }} set={set} due={due} repeats={repeats} pick={pick} />
          )}
          {!s.grid && !s.before && (
            <button type="button" onClick={() => show_grid()}>
              {reminder ? 'Pick a date and time...' : 'Pick a date...'}
            </button>
          )}
          {s.grid && (
            <MonthGrid
              value={reminder ? s.day : value}
              today={today}
              onPick={(day) => (reminder ? set({ day, picked: true }) : pick(day))}
            />
          )}
          {s.grid && reminder && <TimePicker value={s.at} onChange={(at) => set({ at, picked: true })} phone={phone} />}
          {s.grid && reminder && (
            <button
              type="button"
              class="primary cal-set"
              disabled={past_pick}
              title={past_pick ? 'That time has passed' : 'Or click anywhere outside'}
              onClick={() => pick(picked_value)}
            >
              {past_pick ? 'That time has passed' : 'Save'}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
