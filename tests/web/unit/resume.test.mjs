// Where the user was, kept for a page loaded again after its web process died: the place and
// the field being typed, each read back only when it is whole, and both forgotten together.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  forget_resume,
  read_draft,
  read_resume,
  write_draft,
  write_resume,
} from '../../../web/src/lib/resume.js';

function fake_storage() {
  const items = new Map();
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
    items,
  };
}

test('the place and the draft come back as kept, and a damaged one reads as none', () => {
  const storage = fake_storage();
  const place = { nav: { kind: 'next' }, home: false, selected: 't1', scroll: 900, top: { id: 't0', offset: -12 } };
  write_resume(place, storage);
  write_draft({ task: 't1', field: 'title', text: 'Call Ann about' }, storage);
  assert.deepEqual(read_resume(storage), place);
  assert.deepEqual(read_draft(storage), { task: 't1', field: 'title', text: 'Call Ann about' });

  for (const damaged of ['{', '"text"', '{"task":"t1","field":"title"}', '{"task":1,"field":"title","text":""}']) {
    storage.setItem('brindo.draft', damaged);
    assert.equal(read_draft(storage), null, damaged);
  }
  storage.setItem('brindo.resume', '{"nav":{}}');
  assert.equal(read_resume(storage), null);

  // A field left drops its draft; a page ending as pages do forgets both.
  write_draft({ task: 't1', field: 'notes', text: 'x' }, storage);
  write_draft(null, storage);
  assert.equal(read_draft(storage), null);
  write_resume(place, storage);
  write_draft({ task: 't1', field: 'notes', text: 'x' }, storage);
  forget_resume(storage);
  assert.equal(storage.items.size, 0);
});
