// The page's undo records, and finding where a change happened or a task lives.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { home_view_of_task, place_of_change } from '../../../web/src/lib/places.js';
import {
  HISTORY_LIMIT, begin_change, make_history, place_undone, record_sort, settle_change, top,
} from '../../../web/src/lib/undo_history.js';
import { merge_marks } from '../../../web/src/bridge/queue.js';
import { capture_placement, list_key, nav_equal, read_nav, sort_list_key } from '../../../web/src/lib/nav.js';

const inbox = { kind: 'inbox' };
const stored = (undo_id) => ({ stored: true, undo_id, undo: undo_id && `Change ${undo_id}`, undid: null });

// A change asked for and its reply, which says what it stored (`mark`).
function record_change(history, undo_id, place) {
  settle_change(history, begin_change(history, place), stored(undo_id));
}

test('an entry is placed when its change is asked for; its reply says what it stored', () => {
  const place = { nav: inbox, item: null, task: 't1' };
  // [its reply's mark] => [the entries on the stack, the redo stack's length after]
  const cases = [
    [stored('u2'), [['sort', null], ['txn', 'u2']], 0],
    [stored(null), [['sort', null]], 0], // stored, but nothing Undo could take back
    [{ stored: false, undo_id: null, undo: null, undid: null }, [['sort', null]], 1],
    [null, [['sort', null]], 1], // no reply said anything
  ];
  for (const [mark, want, redo] of cases) {
    const h = make_history();
    record_sort(h, { list: 'inbox', prev: { by: 'title', rev: false }, next: { by: 'mine', rev: false } }, inbox);
    h.redo.push({ kind: 'txn', place: null });
    const entry = begin_change(h, place);
    assert.equal(top(h.undo), entry, 'on top at once');
    settle_change(h, entry, mark);
    assert.deepEqual(h.undo.map((e) => [e.kind, e.id ?? null]), want, JSON.stringify(mark));
    assert.equal(h.redo.length, redo, `redo after ${JSON.stringify(mark)}`);
    assert.equal(h.closed, !!mark?.stored);
    if (mark?.undo_id) assert.deepEqual([h.places.get('u2'), entry.label], [place, 'Change u2']);
  }
});

test("an undo's place: its entry's when the backend took back that change, else the undone change's", () => {
  const h = make_history();
  const here = { nav: inbox, task: 'a' };
  const there = { nav: { kind: 'next' }, task: 'b' };
  record_change(h, 'u1', there);
  record_change(h, 'u2', here);
  const popped = h.undo.pop();
  assert.equal(place_undone(h, popped, 'u2'), here);
  assert.equal(place_undone(h, popped, null), here, 'an undo that wrote nothing took back the entry');
  // The backend took back u1 (u2 stored nothing it could undo): u1's entry leaves the stack.
  assert.equal(place_undone(h, popped, 'u1'), there);
  assert.deepEqual(h.undo, []);
  assert.equal(place_undone(h, null, 'u1'), there, 'kept by its id');
  assert.equal(place_undone(h, null, 'u0'), null);
});

test('the stored marks of one change merge: stored when any stored, the last undo id and undone id', () => {
  assert.equal(merge_marks([null, undefined]), null);
  assert.deepEqual(
    merge_marks([stored('u1'), { stored: false }, stored('u2'), { stored: true, undo_id: null, undid: 'u0' }, null]),
    { stored: true, undo_id: 'u2', undo: 'Change u2', undid: 'u0' },
  );
  assert.deepEqual(merge_marks([{ stored: false, undo_id: null, undo: null, undid: null }]).stored, false);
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
