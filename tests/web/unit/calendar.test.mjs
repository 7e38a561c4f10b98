// The month calendar: the grid of a month, paging, where a task sits and how it is marked.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  cal_task, date_key, is_late, is_started, month_cells, month_title, rows_by_day, shift_month,
} from '../../../web/src/lib/calendar.js';

test('a month has its leading blanks, its days and whole weeks from Sunday', () => {
  for (const [month, lead, days, weeks] of [
    ['2026-02', 0, 28, 4], // the 1st a Sunday, 28 days
    ['2026-08', 6, 31, 6], // the 1st a Saturday
    ['2024-02', 4, 29, 5], // leap year
    ['2026-03', 0, 31, 5], // the day the clocks change is still one cell
    ['2026-10', 4, 31, 5],
  ]) {
    const cells = month_cells(month);
    assert.equal(cells.length, weeks * 7, month);
    assert.equal(cells.findIndex(Boolean), lead, month);
    const shown = cells.filter(Boolean);
    assert.equal(shown.length, days, month);
    assert.equal(shown[0], `${month}-01`);
    assert.equal(shown.at(-1), `${month}-${days}`);
  }
});

test('paging crosses years; titles are English month names', () => {
  assert.equal(shift_month('2026-01', -1), '2025-12');
  assert.equal(shift_month('2026-12', 1), '2027-01');
  assert.equal(shift_month('2026-03', 1), '2026-04');
  assert.deepEqual(month_title('2026-09'), { name: 'September', year: '2026' });
});

test('a task sits on its due date, else its start date; late and started marks', () => {
  const today = '2026-03-05';
  const both = { id: 'a', title: 'Tax', status: 'open', due: '2026-03-10', defer_until: '2026-03-01' };
  const start = { id: 'b', title: 'Paint', status: 'open', due: null, defer_until: '2026-03-01' };
  const late = { id: 'c', title: 'Call', status: 'open', due: '2026-03-04', defer_until: null, important: true };
  const star = { id: 'd', title: 'Book', status: 'done', due: '2026-03-10', defer_until: null, important: true };
  const none = { id: 'e', title: 'Loose', status: 'open', due: null, defer_until: null };
  assert.equal(date_key(both), '2026-03-10');
  assert.equal(date_key(start), '2026-03-01');
  assert.equal(date_key(none), null);
  assert.ok(is_late(late, today) && !is_late(both, today));
  assert.ok(is_started(start, today) && !is_started(start, '2026-02-28') && !is_started(both, today));

  assert.deepEqual(cal_task(start, today), { cls: 'sched-cal-task started', title: 'Paint (started)', text: '🚀 Paint' });
  assert.deepEqual(cal_task(late, today), { cls: 'sched-cal-task late', title: 'Call', text: '★ Call' });
  assert.deepEqual(cal_task(star, today), { cls: 'sched-cal-task done', title: 'Book', text: '★ Book' });

  const days = rows_by_day([both, start, late, star, none]);
  assert.deepEqual([...days.keys()], ['2026-03-10', '2026-03-01', '2026-03-04']);
  assert.deepEqual(days.get('2026-03-10').map((r) => r.id), ['a', 'd']);
});
