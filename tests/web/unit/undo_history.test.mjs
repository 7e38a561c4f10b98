// The page's undo records, and finding where a change happened or a task lives.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { home_view_of_task, place_of_change } from '../../../web/src/lib/places.js';
import {
  HISTORY_LIMIT, after_redo, after_undo, begin_change, end_change, make_history, pop_redo_place, record_sort,
  redo_sort, top, undo_place, undo_sort,
} from '../../../web/src/lib/undo_history.js';
import { capture_placement, list_key, nav_equal, read_nav, sort_list_key } from '../../../web/src/lib/nav.js';

const inbox = { kind: 'inbox' };

// A change stored with the undo id `undo_id` (none: only the redo stack empties), its reply and
// its sidebar read at once.
function record_change(history, undo_id, place) {
  end_change(history, begin_change(history, place), true, undo_id);
}

test('stored changes and sort changes share one stack; a new change empties redo', () => {
  const h = make_history();
  record_change(h, 'u1', { nav: inbox, item: null, task: 't1' });
  record_sort(h, { list: 'today', prev: { by: 'mine', rev: false }, next: { by: 'due', rev: false } }, { kind: 'today' });
  assert.deepEqual(h.undo.map((e) => e.kind), ['txn', 'sort']);
  const sort = undo_sort(h);
  assert.equal(sort.change.list, 'today');
  assert.deepEqual(top(h.redo), sort);
  redo_sort(h);
  assert.deepEqual(top(h.undo), sort);
  undo_sort(h);
  record_change(h, 'u2', { nav: inbox });
  assert.deepEqual(h.redo, []);
  record_change(h, null, null); // stored, but no undo id: only the redo stack empties
  assert.equal(h.undo.length, 2);
});

test('undo pops the matching change entry and keeps its place for redo', () => {
  const h = make_history();
  const place = { nav: { kind: 'next' }, item: 't1', task: 't1' };
  record_change(h, 'u1', place);
  after_undo(h, 'u1', place);
  assert.deepEqual(h.undo, []);
  assert.deepEqual(pop_redo_place(h), place);
  after_redo(h, 'u3', place);
  assert.deepEqual(h.places.get('u3'), place);
  assert.deepEqual(top(h.undo), { kind: 'txn', id: 'u3' });

  // An undo of a change the page never saw (a reload, the capture window) leaves the stack.
  record_change(h, 'u4', place);
  after_undo(h, 'u0', null);
  assert.deepEqual(top(h.undo), { kind: 'txn', id: 'u4' });
  assert.equal(pop_redo_place(h), null);
});

test('a change is on the stack from its reply on; an undo before its id is known takes it back', () => {
  const place = { nav: inbox, item: null, task: 't1' };
  const table = [
    // [stored, undone before the sidebar read] => the entries above the first change, redo length
    [[true, false], [['sort', null], ['txn', 'u2']], 0],
    [[true, true], [['sort', null]], 2],
    [[false, false], [['sort', null]], 1],
    [[false, true], [['sort', null]], 2],
  ];
  for (const [[stored, undone], want, redo] of table) {
    const h = make_history();
    record_change(h, 'u1', { nav: inbox });
    record_sort(h, { list: 'inbox', prev: { by: 'title', rev: false }, next: { by: 'mine', rev: false } }, inbox);
    h.redo.push({ kind: 'txn', place: null });
    const entry = begin_change(h, place);
    assert.equal(top(h.undo), entry);
    if (undone) {
      // The backend took back this change (new id u2), or the one before it when this one stored nothing.
      const id = stored ? 'u2' : 'u1';
      if (stored) assert.equal(undo_place(h, id), place);
      after_undo(h, id, place);
    }
    end_change(h, entry, stored, stored ? 'u2' : 'u1');
    assert.deepEqual(h.undo.slice(1).map((e) => [e.kind, e.id ?? null]), want, `stored ${stored}, undone ${undone}`);
    assert.equal(h.redo.length, redo, `redo after stored ${stored}, undone ${undone}`);
    if (stored) assert.deepEqual(h.places.get('u2'), place);
  }
});

test('the history keeps its last 300 places and entries', () => {
  const h = make_history();
  for (let i = 1; i <= HISTORY_LIMIT + 1; i += 1) record_change(h, `u${i}`, { nav: inbox });
  assert.equal(h.places.size, 300);
  assert.equal(h.places.has('u1'), false);
  assert.equal(h.undo.length, 300);
  assert.equal(h.undo[0].id, 'u2');
});

// A backend of three views and two tasks, answering as the commands do.
function fake_api({ views, tasks, txns }) {
  return {
    view: async (nav) => {
      if (!(nav.kind in views)) throw 'no such view';
      return views[nav.kind].map((id) => ({ id }));
    },
    task: async (id) => ({ row: tasks[id] }),
    txnTask: async (id) => txns[id] ?? null,
  };
}

test('a task is found in its project, the Logbook, its list, Scheduled or Today', async () => {
  const api = fake_api({ views: { next: ['a'], scheduled: ['b'], today: ['c'] }, tasks: {}, txns: {} });
  const cases = [
    [{ id: 'x', project_id: 'p', status: 'open', list: 'next' }, { kind: 'project', id: 'p' }],
    [{ id: 'x', status: 'done', list: 'next' }, { kind: 'logbook' }],
    [{ id: 'a', status: 'open', list: 'next' }, { kind: 'next' }],
    [{ id: 'b', status: 'open', list: 'next' }, { kind: 'scheduled' }],
    [{ id: 'c', status: 'open', list: 'waiting' }, { kind: 'today' }],
    [{ id: 'z', status: 'open', list: 'someday' }, { kind: 'someday' }],
  ];
  for (const [row, want] of cases) assert.deepEqual(await home_view_of_task(api, row), want, row.id);
});

test('the place of a change: the current view when it shows the task, else the task\'s own view', async () => {
  const api = fake_api({
    views: { inbox: ['a'], next: ['b'], scheduled: [], today: [] },
    tasks: { a: { id: 'a', status: 'open', list: 'inbox' }, b: { id: 'b', status: 'open', list: 'next' } },
    txns: { u1: { task: 'a', inside: false }, u2: { task: 'b', inside: true } },
  });
  assert.deepEqual(await place_of_change(api, 'u1', { nav: inbox, home: false }), {
    nav: inbox, item: null, task: 'a', home: false,
  });
  assert.deepEqual(await place_of_change(api, 'u2', { nav: inbox, home: false }), {
    nav: { kind: 'next' }, item: 'b', task: 'b', home: false,
  });
  assert.equal(await place_of_change(api, 'u9', { nav: inbox, home: false }), null);
  assert.equal(await place_of_change(api, null, { nav: inbox, home: false }), null);
  const failing = { ...api, txnTask: async () => { throw 'gone'; } };
  assert.equal(await place_of_change(failing, 'u1', { nav: inbox, home: false }), null);
});

test('navigation: stored values, keys and where the capture box puts a task', () => {
  assert.deepEqual(read_nav('{"kind":"project","id":"p1"}'), { kind: 'project', id: 'p1' });
  for (const text of ['{"kind":"search","id":"x"}', 'not json', '{"kind":3}', 'null', null]) {
    assert.deepEqual(read_nav(text), inbox, String(text));
  }
  assert.equal(nav_equal({ kind: 'today' }, { kind: 'today', id: '' }), true);
  assert.equal(nav_equal({ kind: 'area', id: 'a' }, { kind: 'area', id: 'b' }), false);
  assert.equal(list_key({ kind: 'project', id: 'p1' }), 'projectp1');
  assert.equal(sort_list_key({ kind: 'search', id: 'milk' }), 'search');
  const today = '2026-05-10';
  for (const [nav, want] of [
    [{ kind: 'today' }, { my_day: today }],
    [{ kind: 'waiting' }, { list: 'waiting' }],
    [{ kind: 'project', id: 'p' }, { project_id: 'p' }],
    [{ kind: 'area', id: 'a' }, { area_id: 'a' }],
    [{ kind: 'context', id: 'c' }, { context_id: 'c' }],
    [{ kind: 'starred' }, {}],
    [inbox, {}],
  ]) {
    assert.deepEqual(capture_placement(nav, today), want, nav.kind);
  }
});
