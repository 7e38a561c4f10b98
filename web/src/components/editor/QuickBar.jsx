// The editor's quick bar: due date and Today first, the set extras, the task's contexts, the
// more toggle, and behind it the unset extras, the other contexts, a new context and files.
import { useState } from 'preact/hooks';
import { add_days } from '../../lib/dates.js';
import { is_tomorrow, set_extras, today_button_shown } from '../../lib/editor.js';
import { today_emoji } from '../../lib/icons.js';
import { ItemIcon } from '../icons.jsx';
import { DateMenu } from './DateMenu.jsx';
import { RepeatMenu } from './RepeatMenu.jsx';

const item = (key, node) => (
  <span class="qb-item" key={key}>
    {node}
  </span>
);

// `change(changes)` sends one `update_task`; `act` runs other commands.
export function QuickBar({ detail, side, today, sheet, change, toggle_context, add_context, files }) {
  const row = detail.row;
  const [more, set_more] = useState(false);
  const [new_context, set_new_context] = useState('');
  const extras = set_extras(detail);
  const tomorrow = add_days(today, 1);

  const due = (
    <DateMenu
      icon="📅"
      empty="Add due date"
      prefix="Due"
      value={row.due || ''}
      today={today}
      phone={sheet}
      onChange={(v) => change({ due: v })}
    />
  );
  const on_today = row.my_day === today;
  const today_btn = today_button_shown(row, today) && (
    <button
      type="button"
      class={`todaybtn${on_today ? ' on' : ''}`}
      title={on_today ? 'Remove from Today' : 'Add to Today'}
      onClick={() => change({ my_day: on_today ? null : today })}
    >
      {today_emoji} {on_today ? 'On Today' : 'Add to Today'}
    </button>
  );
  const tomorrow_on = is_tomorrow(row, today);
  const tomorrow_btn = (
    <button
      type="button"
      class={`todaybtn${tomorrow_on ? ' on' : ''}`}
      title="On Today tomorrow"
      onClick={() => change(tomorrow_on ? { defer_until: null } : { defer_until: tomorrow, my_day: null })}
    >
      🌅 {tomorrow_on ? 'Tomorrow ✓' : 'Tomorrow'}
    </button>
  );
  const extra = {
    start: (
      <DateMenu
        icon="🚀"
        empty="Start later"
        prefix={row.defer_until && row.defer_until <= today ? 'Started' : 'Starts'}
        value={row.defer_until || ''}
        today={today}
        pastOk
        phone={sheet}
        onChange={(v) => change({ defer_until: v })}
      />
    ),
    reminder: (
      <DateMenu
        time
        icon="🔔"
        empty="Remind me"
        prefix="Remind"
        value={detail.reminder_at || ''}
        today={today}
        due={row.due || ''}
        repeats={!!detail.recurrence}
        phone={sheet}
        onChange={(v) => change({ reminder_at: v })}
      />
    ),
    repeat: (
      <RepeatMenu
        rec={detail.recurrence || null}
        label={row.repeats || ''}
        due={row.due || today}
        onChange={(rule) => change({ recurrence: rule ? JSON.stringify(rule) : '' })}
      />
    ),
    urgent: (
      <button
        type="button"
        class={`todaybtn urgent-btn${row.urgent ? ' on' : ''}`}
        title={row.urgent ? 'Not urgent' : 'Must be done on its due date: red from that day, first on Today'}
        onClick={() => change({ urgent: !row.urgent })}
      >
        <b>!</b> {row.urgent ? 'Urgent ✓' : 'Urgent'}
      </button>
    ),
  };
  const order = ['start', 'reminder', 'repeat', 'urgent'];
  const has = new Set(detail.context_ids || []);
  const contexts = side?.contexts || [];
  const chip = (c) =>
    item(
      `c:${c.id}`,
      <button
        type="button"
        class={`chip toggle${has.has(c.id) ? ' on' : ''}`}
        onClick={() => toggle_context(c.id, !has.has(c.id))}
      >
        <ItemIcon kind="context" name={c.name} id={c.id} /> {c.name}
      </button>,
    );

  const items = [];
  if (sheet) {
    items.push(item('today', today_btn));
    if (tomorrow_on) items.push(item('tomorrow', tomorrow_btn));
    items.push(item('due', due));
  } else {
    items.push(item('due', due));
    if (today_btn) items.push(item('today', today_btn));
  }
  for (const key of order) if (extras[key]) items.push(item(key, extra[key]));
  for (const c of contexts) if (has.has(c.id)) items.push(chip(c));
  items.push(
    item(
      'more',
      <button
        type="button"
        class={`more-arrow${more ? ' on' : ''}`}
        aria-expanded={more ? 'true' : 'false'}
        title={more ? 'Fewer choices' : 'More: start date, reminder, repeat, contexts, file'}
        onClick={() => set_more(!more)}
      >
        {more ? '▲' : '▼'}
      </button>,
    ),
  );
  if (more) {
    items.push(<span class="qb-break" key="break" />);
    if (sheet && !tomorrow_on) items.push(item('tomorrow', tomorrow_btn));
    for (const key of order) if (!extras[key]) items.push(item(key, extra[key]));
    for (const c of contexts) if (!has.has(c.id)) items.push(chip(c));
    items.push(
      item(
        'new-context',
        <input
          class="chip-input"
          placeholder="+ @new"
          value={new_context}
          onInput={(event) => set_new_context(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            const name = new_context.trim();
            if (!name) return;
            set_new_context('');
            add_context(name);
          }}
        />,
      ),
    );
    items.push(item('files', files));
  }
  return <div class={`quickbar${sheet ? ' sheet-line' : ''}`}>{items}</div>;
}
