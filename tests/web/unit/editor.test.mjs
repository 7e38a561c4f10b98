// What the task editor shows: sizes, the Today button, the history and file names.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  area_choice, attachment_type, candidate_parents, created_text, done_times_text, history_lines, paste_failed_text, send_name, size_text, today_button_shown,
} from '../../../web/src/lib/editor.js';

test('attachment sizes in KB up to 1 MB, then in MB', () => {
  for (const [bytes, want] of [[0, '1 KB'], [1048576, '1024 KB'], [1048577, '1.0 MB'], [5000, '5 KB'], [3 * 1048576, '3.0 MB']]) {
    assert.equal(size_text(bytes), want, String(bytes));
  }
});

test('the Today button hides for a task on Today by its dates alone', () => {
  const today = '2026-12-14';
  for (const [row, shown] of [
    [{ due: today }, false],
    [{ due: today, my_day: today }, true],
    [{ defer_until: '2026-12-01' }, false],
    [{ due: '2026-12-15' }, true],
    [{}, true],
  ]) {
    assert.equal(today_button_shown(row, today), shown, JSON.stringify(row));
  }
});

test('the footer names the creation date, with its age unless it lies after today', () => {
  const now = new Date(2026, 11, 15, 9, 0);
  const evening = new Date(2026, 11, 14, 22, 0).toISOString();
  assert.match(created_text(evening, now), /^Created .+ \(yesterday\)$/);
  assert.doesNotMatch(created_text(new Date(2026, 11, 17, 8, 0).toISOString(), now), /\(/);
});

test('history, count and file names', () => {
  assert.equal(done_times_text(1, false), 'Done 1 time ▾');
  assert.equal(done_times_text(2, true), 'Done 2 times ▴');
  const history = Array.from({ length: 30 }, () => ({ completed_at: null, due: null }));
  assert.equal(history_lines(history, '2026-12-14').length, 8);
  assert.equal(history_lines([{ completed_at: null }], '2026-12-14')[0], '?');
  assert.equal(history_lines([{ completed_at: null, due: '2026-12-13' }], '2026-12-14')[0], '? (was due Yesterday)');
  assert.equal(send_name('image.png'), 'picture.png');
  assert.equal(send_name(''), 'picture.png');
  assert.equal(send_name('scan.pdf'), 'scan.pdf');
});

test('the area choice of a task in a listed project is the project\'s area', () => {
  const side = { projects: [{ id: 'p', name: 'House', area_id: 'a1' }] };
  assert.deepEqual(area_choice({ project_id: 'p', area_id: 'a2' }, side).value, 'a1');
  assert.deepEqual(area_choice({ project_id: 'gone', area_id: 'a2' }, side), { value: 'a2', project: null, disabled: true });
  assert.deepEqual(area_choice({ area_id: null }, side), { value: '', project: null, disabled: false });
});

test('the phone viewer types files by extension; a failed paste names what it carried', () => {
  for (const [name, type] of [['a.PNG', 'image/png'], ['b.jpeg', 'image/jpeg'], ['c.md', 'text/plain'], ['d', 'application/octet-stream'], ['e.zip', 'application/octet-stream']]) {
    assert.equal(attachment_type(name), type, name);
  }
  assert.equal(paste_failed_text([]), 'Nothing to paste reached Brindo (the paste carried: nothing).');
  assert.equal(paste_failed_text(['image/heic', 'public.data']), 'Nothing to paste reached Brindo (the paste carried: image/heic, public.data).');
});

test('candidate parents: the open tasks of active projects, in sidebar order, without the task itself', async () => {
  const side = {
    projects: [
      { id: 'p1', status: 'active' },
      { id: 'p2', status: 'someday' },
      { id: 'p3', status: 'active' },
    ],
  };
  const rows = {
    p1: [{ id: 't1', status: 'open' }, { id: 'me', status: 'open' }, { id: 't2', status: 'done' }],
    p3: [{ id: 'me', status: 'open' }],
  };
  const asked = [];
  const view = async (v) => {
    asked.push(v.id);
    return rows[v.id] || [];
  };
  const map = await candidate_parents(view, side, 'me');
  assert.deepEqual(asked, ['p1', 'p3']);
  assert.deepEqual([...map.keys()], ['p1']);
  assert.deepEqual(map.get('p1').map((r) => r.id), ['t1']);
});
