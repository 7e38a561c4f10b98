// List sorts: the orders, their storage and what each view's menu offers.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { read_sort, read_sorts, sort_rows, write_sort, compare_titles, sort_options } from '../../../web/src/lib/sort.js';

const storage = new Map();
globalThis.localStorage = {
  getItem: (k) => (storage.has(k) ? storage.get(k) : null),
  setItem: (k, v) => storage.set(k, String(v)),
  removeItem: (k) => storage.delete(k),
  get length() {
    return storage.size;
  },
  key: (i) => [...storage.keys()][i] ?? null,
};
beforeEach(() => storage.clear());

const rows = [
  { id: 'a', title: 'item 10', due: null, important: false, created_at: '2026-01-03', completed_at: null },
  { id: 'b', title: 'Item 2', due: '2026-05-02', important: true, created_at: '2026-01-01', completed_at: '2026-02-01' },
  { id: 'c', title: 'apple', due: null, important: true, created_at: '2026-01-02', completed_at: null },
  { id: 'd', title: 'Élan', due: '2026-04-01', important: false, created_at: '2026-01-04', completed_at: '2026-03-01' },
];
const ids = (list) => list.map((r) => r.id).join('');

test('each order, reversed or not; undated rows stay last and ties keep the backend order', () => {
  for (const [by, want, reversed] of [
    ['mine', 'abcd', 'abcd'],
    ['due', 'dbac', 'bdac'],
    ['starred', 'bcad', 'adbc'],
    ['created', 'dacb', 'bcad'],
    ['completed', 'dbac', 'bdac'],
    ['title', 'cdba', 'abdc'],
  ]) {
    assert.equal(ids(sort_rows(rows, { by, rev: false })), want, by);
    if (by !== 'mine') assert.equal(ids(sort_rows(rows, { by, rev: true })), reversed, `${by} reversed`);
  }
  assert.ok(compare_titles('Item 2', 'item 10') < 0);
  assert.equal(compare_titles('élan', 'Elan'), 0);
});

test('stored sorts read back; anything unexpected reads as "mine"; "mine" removes the key', () => {
  assert.deepEqual(read_sort('today'), { by: 'mine', rev: false });
  write_sort('today', { by: 'due', rev: true });
  assert.equal(storage.get('brindo.sort.today'), '{"by":"due","rev":true}');
  assert.deepEqual(read_sort('today'), { by: 'due', rev: true });
  write_sort('today', { by: 'mine', rev: true });
  assert.equal(storage.has('brindo.sort.today'), false);
  for (const text of ['{"by":"size"}', 'not json', '[]', 'null']) {
    storage.set('brindo.sort.next', text);
    assert.deepEqual(read_sort('next'), { by: 'mine', rev: false }, text);
  }
  storage.set('brindo.sort.next', '{"by":"title"}');
  assert.deepEqual(read_sort('next'), { by: 'title', rev: false });
});

test('the stored sorts are read at once by list, leaving out what reads as "mine" and other keys', () => {
  write_sort('today', { by: 'due', rev: true });
  write_sort('project7', { by: 'title', rev: false });
  storage.set('brindo.sort.next', 'not json');
  storage.set('brindo.nav', '{"kind":"today"}');
  assert.deepEqual(read_sorts(), { today: { by: 'due', rev: true }, project7: { by: 'title', rev: false } });
});

test('each view offers its orders and names its own', () => {
  assert.deepEqual(sort_options('scheduled'), { options: ['mine', 'starred', 'created', 'title'], fixed: 'By date' });
  assert.equal(sort_options('logbook').fixed, 'Newest first');
  assert.equal(sort_options('search').fixed, 'Best match');
  assert.deepEqual(sort_options('inbox').options, ['mine', 'due', 'start', 'starred', 'created', 'completed', 'title']);
  assert.equal(sort_options('project').fixed, 'My order (drag)');
});
