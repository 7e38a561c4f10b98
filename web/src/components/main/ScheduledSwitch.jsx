// The Scheduled view's choice between the list and the month calendar.

export function ScheduledSwitch({ calendar, onChange }) {
  return (
    <span class="seg view-toggle">
      <button class={calendar ? '' : 'on'} title="As a list, earliest first" onClick={() => onChange(false)}>
        ☰ List
      </button>
      <button class={calendar ? 'on' : ''} title="On a month calendar" onClick={() => onChange(true)}>
        📅 Calendar
      </button>
    </span>
  );
}
