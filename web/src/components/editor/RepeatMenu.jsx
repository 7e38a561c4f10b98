// The repeat button with its pop-over: the rule's kind, its interval, a weekly rule's days.
// Every change is sent at once; the pop-over stays open and shows the stored rule.
import { useRef, useState } from 'preact/hooks';
import {
  build_rule,
  read_interval,
  repeat_text,
  repeat_units,
  shown_kind,
  toggle_weekday,
  weekday_names,
} from '../../lib/pickers.js';
import { use_dismiss, use_keep_inside } from './popover.js';

const KINDS = [
  ['none', 'Never'],
  ['daily', 'Daily'],
  ['weekly', 'Weekly'],
  ['monthly', 'Monthly'],
  ['yearly', 'Yearly'],
];

export function RepeatEditor({ rec, due, onChange }) {
  const kind = shown_kind(rec);
  const interval = rec?.interval || 1;
  const days = rec?.daysOfWeek || [];
  const relative = rec?.kind === 'relativeMonthly' || rec?.kind === 'relativeYearly';
  return (
    <div class="field repeat">
      <label>Repeat</label>
      <div class="repeat-row">
        <select
          aria-label="Repeat"
          value={kind}
          onChange={(event) => onChange(build_rule(event.currentTarget.value, 1, [], rec, due))}
        >
          {KINDS.map(([k, name]) => (
            <option key={k} value={k}>
              {name}
            </option>
          ))}
        </select>
        {rec && (
          <>
            <span>every</span>
            <input
              type="number"
              min="1"
              max="999"
              aria-label="Interval"
              value={interval}
              onInput={(event) => onChange(build_rule(kind, read_interval(event.currentTarget.value), days, rec, due))}
            />
            <span>{repeat_units[kind]}</span>
          </>
        )}
      </div>
      {rec?.kind === 'weekly' && (
        <div class="days">
          {weekday_names.map((day) => (
            <button
              type="button"
              key={day}
              class={days.includes(day) ? 'on' : ''}
              title={day.charAt(0).toUpperCase() + day.slice(1)}
              onClick={() => {
                const next = toggle_weekday(days, day);
                if (next) onChange(build_rule('weekly', interval, next, rec, due));
              }}
            >
              {day.charAt(0).toUpperCase()}
            </button>
          ))}
        </div>
      )}
      {relative && (
        <div class="muted">
          On the {rec.index} {rec.daysOfWeek?.[0]} (imported from To Do)
        </div>
      )}
      {rec && <div class="muted">Repeats from the due date. Ticking it off moves it to the next one.</div>}
    </div>
  );
}

export function RepeatMenu({ rec, label, due, onChange }) {
  const [open, set_open] = useState(false);
  const box = useRef(null);
  const pop = useRef(null);
  use_keep_inside(pop, [open]);
  use_dismiss(
    open,
    box,
    () => set_open(false),
    () => set_open(false),
  );
  return (
    <div class="datemenu" ref={box}>
      <button type="button" class={`datebtn${rec ? ' set' : ''}`} title="Repeat" onClick={() => set_open(!open)}>
        <span class="ico">↻</span>
        {repeat_text(rec, label)}
      </button>
      {rec && (
        <button type="button" class="x small" title="Stop repeating" onClick={() => onChange(null)}>
          ×
        </button>
      )}
      {open && (
        <div class="popover repeat-pop" ref={pop}>
          <RepeatEditor rec={rec} due={due} onChange={onChange} />
        </div>
      )}
    </div>
  );
}
