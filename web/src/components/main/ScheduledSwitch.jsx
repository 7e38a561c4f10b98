// The Scheduled view's choice between the list and the month calendar; the phone shows only
// the symbols.
import { is_phone } from '../../lib/phone.js';

const word = (text) => (is_phone ? '' : ` ${text}`);

export function ScheduledSwitch({ calendar, onChange }) {
  return (
    <span class="seg view-toggle">
      <button class={calendar ? '' : 'on'} title="As a list, earliest first" onClick={() => onChange(false)}>
        {`☰${word('List')}`}
      </button>
      <button class={calendar ? 'on' : ''} title="On a month calendar" onClick={() => onChange(true)}>
        {`📅${word('Calendar')}`}
      </button>
    </span>
  );
}
