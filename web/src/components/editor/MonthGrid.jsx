// A month of days to pick from, weeks starting on Sunday, with year and month arrows.
import { useState } from 'preact/hooks';
import { month_cells, month_title, shift_month } from '../../lib/pickers.js';

const DOW = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];
const pad2 = (n) => String(n).padStart(2, '0');

export function MonthGrid({ value, today, onPick }) {
  const [month, set_month] = useState(() => (value || today).slice(0, 7));
  const { lead, days } = month_cells(month);
  const chosen = value ? value.slice(0, 10) : '';
  const arrow = (text, title, n) => (
    <button type="button" title={title} aria-label={title} onClick={() => set_month(shift_month(month, n))}>
      {text}
    </button>
  );
  const cells = [];
  for (let i = 0; i < lead; i += 1) cells.push(<span key={`b${i}`} />);
  for (let d = 1; d <= days; d += 1) {
    const day = `${month}-${pad2(d)}`;
    let cls = 'cal-day';
    if (day === today) cls += ' today';
    if (day === chosen) cls += ' sel';
    cells.push(
      <button type="button" key={day} class={cls} data-day={day} onClick={() => onPick(day)}>
        {d}
      </button>,
    );
  }
  return (
    <div class="cal">
      <div class="cal-head">
        {arrow('«', 'Previous year', -12)}
        {arrow('‹', 'Previous month', -1)}
        <span class="cal-title">{month_title(month)}</span>
        {arrow('›', 'Next month', 1)}
        {arrow('»', 'Next year', 12)}
      </div>
      <div class="cal-grid">
        {DOW.map((d, i) => (
          <span class="cal-dow" key={`d${i}`}>
            {d}
          </span>
        ))}
        {cells}
      </div>
    </div>
  );
}
