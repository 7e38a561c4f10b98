// The pickers' arithmetic: typed times, shortcut days, the "before due" count, the month grid
// and the repeat rules the editor sends (keys in the order the backend stores them).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  before_count, before_unit_label, build_rule, later_today, month_cells, near_choice, next_monday, parse_time,
  reminder_shortcuts, repeat_text, shift_month, time_choices, toggle_weekday,
} from '../../../web/src/lib/pickers.js';

test('parse_time reads the typed forms and refuses the rest', () => {
  for (const [typed, want] of [
    ['9', '09:00'], ['930', '09:30'], ['1230', '12:30'], ['9:5', null], ['7pm', '19:00'],
    ['7.30 p.m.', '19:30'], ['12am', '00:00'], ['12pm', '12:00'], ['0am', null], ['13pm', null],
    ['24', null], ['23:59', '23:59'], ['9:60', null], [' 8:15 ', '08:15'], ['7 A.M.', '07:00'],
    ['0', '00:00'], ['', null], ['noon', null], ['12:3', null], ['1:30p', '13:30'],
  ]) {
    assert.equal(parse_time(typed), want, JSON.stringify(typed));
  }
});

test('next_monday is the first Monday after the day', () => {
  for (const [day, want] of [
    ['2026-12-14', '2026-12-21'], // a Monday gives the next one
    ['2026-12-19', '2026-12-21'], // a Saturday, two days on
    ['2026-12-20', '2026-12-21'], // a Sunday, the next day
    ['2026-12-31', '2027-01-04'],
  ]) {
    assert.equal(next_monday(day), want, day);
  }
});

test('"Later today" is offered on the hour three hours on, only while it is still today', () => {
  assert.equal(later_today(new Date(2026, 11, 14, 20, 30)).value, '2026-12-14T23:00');
  assert.equal(later_today(new Date(2026, 11, 14, 9, 59)).value, '2026-12-14T12:00');
  assert.equal(later_today(new Date(2026, 11, 14, 21, 0)), null);
});

test('the before-due shortcuts follow the due date, and a repeating task keeps past ones', () => {
  const now = new Date(2026, 11, 14, 10, 0);
  const labels = (o) => reminder_shortcuts({ today: '2026-12-14', now, ...o }).map((s) => [s.label, s.value, s.hint ?? '']);
  const tomorrow_due = labels({ due: '2026-12-15', repeats: true });
  assert.deepEqual(tomorrow_due[0].slice(0, 2), ['Day before due', '2026-12-14T09:00']);
  assert.match(tomorrow_due[0][2], /^next time, /);
  assert.deepEqual(tomorrow_due[1].slice(0, 2), ['Week before due', '2026-12-08T09:00']);
  assert.match(tomorrow_due[1][2], /^next time, /);
  const plain = labels({ due: '2026-12-15', repeats: false }).map((s) => s[0]);
  assert.deepEqual(plain, ['Later today', 'Tomorrow', 'Next week']);
  const far = labels({ due: '2027-01-30', repeats: false });
  assert.deepEqual(far.map((s) => s[1]).slice(0, 2), ['2027-01-29T09:00', '2027-01-23T09:00']);
  assert.equal(labels({ due: '' }).at(-1)[1], '2026-12-21T09:00');
});

test('the before-due count is held between 1 and 99; the unit follows it', () => {
  for (const [typed, want] of [['0', 1], ['', 1], ['abc', 1], ['150', 99], ['3', 3], ['-4', 1]]) {
    assert.equal(before_count(typed), want, typed);
  }
  assert.equal(before_unit_label('days', 1), 'day');
  assert.equal(before_unit_label('weeks', 2), 'weeks');
});

test('the time list has a choice every step; the nearest one below marks an odd value', () => {
  assert.equal(time_choices(30).length, 48);
  assert.equal(time_choices(15).length, 96);
  assert.equal(time_choices(30)[47], '23:30');
  assert.equal(near_choice('09:40', 30), '09:30');
  assert.equal(near_choice('09:40', 15), '09:30');
  assert.equal(near_choice('09:50', 15), '09:45');
});

test('the month grid starts on the first day\'s weekday and counts the month\'s days', () => {
  assert.deepEqual(month_cells('2026-02'), { lead: 0, days: 28 });
  assert.deepEqual(month_cells('2024-02'), { lead: 4, days: 29 });
  assert.deepEqual(month_cells('2026-12'), { lead: 2, days: 31 });
  assert.equal(shift_month('2026-12', 1), '2027-01');
  assert.equal(shift_month('2026-01', -12), '2025-01');
  assert.equal(shift_month('2026-03', -3), '2025-12');
});

test('the repeat rules are written with their keys in order', () => {
  const relative = { kind: 'relativeMonthly', interval: 1, daysOfWeek: ['monday'], index: 'first' };
  for (const [kind, n, days, rec, due, want] of [
    ['daily', 2, [], null, '2026-12-14', '{"kind":"daily","interval":2}'],
    ['weekly', 1, [], null, '2026-12-14', '{"kind":"weekly","interval":1,"daysOfWeek":["monday"]}'],
    ['weekly', 3, ['sunday', 'friday'], null, '2026-12-14', '{"kind":"weekly","interval":3,"daysOfWeek":["sunday","friday"]}'],
    ['monthly', 1, [], null, '2026-01-31', '{"kind":"absoluteMonthly","interval":1,"dayOfMonth":31}'],
    ['yearly', 1, [], null, '2026-03-05', '{"kind":"absoluteYearly","interval":1,"month":3,"dayOfMonth":5}'],
    ['monthly', 4, [], relative, '2026-03-05', '{"kind":"relativeMonthly","interval":4,"daysOfWeek":["monday"],"index":"first"}'],
  ]) {
    assert.equal(JSON.stringify(build_rule(kind, n, days, rec, due)), want, `${kind} ${n}`);
  }
  assert.equal(build_rule('none', 1, [], null, '2026-12-14'), null);
});

test('weekday toggles keep Sunday first and never leave a weekly rule without days', () => {
  assert.deepEqual(toggle_weekday(['friday'], 'monday'), ['monday', 'friday']);
  assert.deepEqual(toggle_weekday(['friday', 'monday'], 'friday'), ['monday']);
  assert.equal(toggle_weekday(['monday'], 'monday'), null);
});

test('the repeat button reads the rule\'s words with a capital', () => {
  assert.equal(repeat_text(null, ''), 'Repeat');
  assert.equal(repeat_text({ kind: 'daily' }, ''), 'Repeats');
  assert.equal(repeat_text({ kind: 'daily' }, 'every day'), 'Every day');
});

test('a pop-over goes under its button, else above it, else over it, else scrolls in the whole room', async () => {
  const { vertical_place } = await import('../../../web/src/components/editor/popover.js');
  const room = { top: 8, bottom: 492 };
  const cases = [
    // [height, top under the button, button's top] => where
    [[200, 100, 64], { top: null, max: null }],
    [[200, 400, 364], { top: 160, max: null }],
    [[420, 300, 264], { top: 72, max: null }],
    [[484, 300, 264], { top: 8, max: null }],
    [[600, 300, 264], { top: 8, max: 484 }],
  ];
  for (const [[height, under, anchor], want] of cases) {
    assert.deepEqual(vertical_place(height, { under, anchor, ...room }), want, `height ${height} under ${under}`);
  }
});
