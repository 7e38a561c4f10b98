// What a task row shows and how a list groups its rows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  completed_toggle_text, group_rows, later_eligible, repeat_short_text, row_chips, row_state,
} from '../../../web/src/lib/rows.js';

const TODAY = '2026-05-10';
const row = (fields) => ({
  id: 't', title: 'T', list: 'next', status: 'open', project_id: null, project: null, area_id: null, area: null,
  due: null, defer_until: null, my_day: null, waiting_for: null, important: false, repeats: null, contexts: [],
  has_notes: false, steps_total: 0, steps_done: 0, completed_at: null, reminder_at: null, later: false, up: true,
  urgent: false, created_at: '2026-05-01T10:00:00Z', ...fields,
});
const chip_texts = (r, hide = {}, has_later = true) => row_chips(r, TODAY, hide, has_later).map((c) => c.text);

test('the sun shows for open tasks that are on Today or not on Today by their dates', () => {
  for (const [fields, sun, name] of [
    [{}, true, 'undated'],
    [{ due: TODAY }, false, 'due today, not picked'],
    [{ due: TODAY, my_day: TODAY }, true, 'due today and picked'],
    [{ defer_until: '2026-05-01' }, false, 'started'],
    [{ due: '2026-05-20' }, true, 'due later'],
    [{ status: 'done' }, false, 'done'],
  ]) {
    assert.equal(row_state(row(fields), TODAY).sun, sun, name);
  }
  assert.equal(row_state(row({ urgent: true, due: '2026-05-09' }), TODAY).urgent_now, true);
  assert.equal(row_state(row({ urgent: true }), TODAY).urgent_now, false);
  assert.equal(row_state(row({}), TODAY, true).done, true);
});

test('Next/Later is offered for undated open next or inbox tasks of a project', () => {
  assert.equal(later_eligible(row({ project_id: 'p' })), true);
  assert.equal(later_eligible(row({ project_id: 'p', list: 'inbox' })), true);
  assert.equal(later_eligible(row({ project_id: 'p', due: TODAY })), false);
  assert.equal(later_eligible(row({ project_id: 'p', list: 'someday' })), false);
  assert.equal(later_eligible(row({})), false);
  assert.deepEqual(chip_texts(row({ project_id: 'p', project: 'Kitchen', up: false })), ['Later', 'Kitchen']);
  assert.deepEqual(chip_texts(row({ project_id: 'p', project: 'Kitchen', up: true })), ['Kitchen']);
  assert.deepEqual(chip_texts(row({ project_id: 'p', project: 'Kitchen', up: true }), { project: true }), ['Next']);
});

test('chips come in their order and leave out what the view already says', () => {
  const full = row({
    list: 'waiting', waiting_for: 'Ann', project_id: 'p', project: 'Move', area: 'Home', area_id: 'a',
    contexts: ['calls', 'errands'], due: '2026-05-09', repeats: 'every week on mon, tue, wed, thu, fri',
    steps_total: 5, steps_done: 2, has_notes: true,
  });
  assert.deepEqual(chip_texts(full), [
    'waiting on Ann', 'Move', 'Home', 'calls', 'errands', 'Yesterday', '↻ weekdays', '2/5 steps', '📝',
  ]);
  assert.deepEqual(chip_texts(full, { project: true, area: true, context: 'calls' }), [
    'waiting on Ann', 'errands', 'Yesterday', '↻ weekdays', '2/5 steps', '📝',
  ]);
  const due = row_chips(full, TODAY).find((c) => c.key === 'due');
  assert.equal(due.cls, 'chip date overdue');
  assert.deepEqual(chip_texts(row({ due: TODAY }), { today: true }), []);
  assert.equal(row_chips(row({ due: TODAY }), TODAY).find((c) => c.key === 'due').cls, 'chip date due-today');
  assert.deepEqual(chip_texts(row({ defer_until: '2026-05-11' })), ['starts Tomorrow']);
  assert.deepEqual(chip_texts(row({ defer_until: '2026-05-09' })), ['🚀 started Yesterday']);
  assert.deepEqual(chip_texts(row({ status: 'done', completed_at: '2026-05-09T18:00:00Z' })), ['done 2026-05-09']);
});

test('a reminder on the due day or on Today shows only its time', () => {
  const time = (r, hide) => row_chips(r, TODAY, hide).find((c) => c.key === 'reminder').text;
  const on_due = time(row({ due: '2026-05-12', reminder_at: '2026-05-12T09:30' }), {});
  assert.doesNotMatch(on_due, /Tuesday|Tue|May/);
  const on_today = time(row({ reminder_at: `${TODAY}T09:30` }), { today: true });
  assert.doesNotMatch(on_today, /Today/);
  assert.match(time(row({ reminder_at: `${TODAY}T09:30` }), {}), /^🔔 Today /);
  const past = row_chips(row({ reminder_at: '2026-05-01T09:30' }), TODAY).find((c) => c.key === 'reminder');
  assert.equal(past.cls, 'chip muted');
  assert.equal(row_chips(row({ status: 'done', reminder_at: `${TODAY}T09:30` }), TODAY).length, 0);
});

test('repeat rules are shortened', () => {
  for (const [rule, want] of [
    ['every week on mon, tue, wed, thu, fri', 'weekdays'],
    ['every week on sat, sun', 'weekends'],
    ['every 2 weeks', '2 weeks'],
    ['every day', 'day'],
  ]) {
    assert.equal(repeat_short_text(rule), want);
  }
});

test('Next Actions groups by area with "No area" last; an area view groups by list', () => {
  const rows = [
    row({ id: '1', area: 'Work' }),
    row({ id: '2' }),
    row({ id: '3', project: 'Car' }),
    row({ id: '4', area: 'Home' }),
    row({ id: '5', area: 'Work' }),
  ];
  const by_area = group_rows(rows, 'area').map((g) => [g.title, g.rows.map((r) => r.id)]);
  assert.deepEqual(by_area, [['Home', ['4']], ['Projects', ['3']], ['Work', ['1', '5']], ['No area', ['2']]]);
  const by_list = group_rows([row({ id: '1', list: 'waiting' }), row({ id: '2' }), row({ id: '3', list: 'waiting' })], 'list');
  assert.deepEqual(by_list.map((g) => [g.title, g.rows.length]), [['Waiting For', 2], ['Next Actions', 1]]);
  assert.deepEqual(group_rows(rows, undefined).map((g) => g.title), ['']);
  assert.deepEqual(group_rows([], undefined), []);
});

test('the completed toggle counts up to 100+', () => {
  assert.equal(completed_toggle_text(false, 3), 'Show completed (3)');
  assert.equal(completed_toggle_text(false, 100), 'Show completed (100+)');
  assert.equal(completed_toggle_text(true, 3), 'Hide completed');
});
