// The phone's calendar copy of dated tasks: turn it on (taking a calendar named "brindo" when
// there is exactly one), choose another calendar, or turn it off.
import { useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { busy_action } from '../../lib/busy_action.js';
import { compare_titles } from '../../lib/collator.js';

const is_brindo = (cal) =>
  String(cal.title ?? '')
    .trim()
    .toLowerCase() === 'brindo';

// The calendars named "brindo" first, the rest by title.
export function calendar_choices(calendars) {
  const named = calendars.filter(is_brindo);
  const rest = calendars.filter((c) => !is_brindo(c)).sort((a, b) => compare_titles(a.title, b.title));
  return [...named, ...rest];
}

export function CalendarPanel({ info, onInfo }) {
  const [choices, set_choices] = useState(null);
  const [doing, set_doing] = useState(false);
  const [error, set_error] = useState('');
  const run = (action) => busy_action(set_doing, set_error, action);
  const set = (cal) =>
    run(async () => {
      onInfo(await api.calendarSet(cal ? cal.id : null, cal ? cal.title : ''));
      set_choices(null);
    });
  const pick = (other) =>
    run(async () => {
      const listed = await api.calendarInfo(true);
      onInfo(listed);
      const calendars = listed.calendars || [];
      const named = calendars.filter(is_brindo);
      if (!other && named.length === 1) return set(named[0]);
      set_choices(calendar_choices(calendars));
      return undefined;
    });
  return (
    <div class="cal-panel">
      <p>Your tasks with a date also show in a calendar, and moving them there moves them here.</p>
      {info.status && <p class="muted">{info.status}</p>}
      <div class="cal-buttons">
        {info.on ? (
          <>
            <button class="cal-btn" disabled={doing} onClick={() => pick(true)}>
              Other calendar...
            </button>
            <button class="cal-btn" disabled={doing} onClick={() => set(null)}>
              Turn off
            </button>
          </>
        ) : (
          <button class="cal-btn primary" disabled={doing} onClick={() => pick(false)}>
            Turn on
          </button>
        )}
      </div>
      {choices && (
        <div class="cal-choices">
          {choices.map((cal) => (
            <button key={cal.id} onClick={() => set(cal)}>
              <span>{cal.title}</span>
              <span class="muted">{cal.source ?? ''}</span>
            </button>
          ))}
        </div>
      )}
      {doing && <div class="cal-doing">Working...</div>}
      {error && <p class="error-text">{error}</p>}
    </div>
  );
}
