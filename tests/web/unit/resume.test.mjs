// Where the user was, kept for a page loaded again after its web process died or the program
// crashed: the place and the field being typed, each read back only when it is whole, from the
// window's session storage or else, for at most ten minutes, from its local storage, and both
// forgotten together.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  MAX_AGE_MS,
  forget_resume,
  read_draft,
  read_resume,
  write_draft,
  write_resume,
} from '../../../web/src/lib/resume.js';
import { fake_storage } from './fake_storage.mjs';

test('the place and the draft come back as kept, and a damaged one reads as none', () => {
  const session = fake_storage();
  const storage = { session, lasting: null };
  const place = { nav: { kind: 'next' }, home: false, selected: 't1', scroll: 900, top: { id: 't0', offset: -12 } };
  write_resume(place, storage);
  write_draft({ task: 't1', field: 'title', text: 'Call Ann about' }, storage);
  assert.deepEqual(read_resume(storage), place);
  assert.deepEqual(read_draft(storage), { task: 't1', field: 'title', text: 'Call Ann about' });

  for (const damaged of ['{', '"text"', '{"task":"t1","field":"title"}', '{"task":1,"field":"title","text":""}']) {
    session.setItem('brindo.draft', damaged);
    assert.equal(read_draft(storage), null, damaged);
  }
  session.setItem('brindo.resume', '{"nav":{}}');
  assert.equal(read_resume(storage), null);

  // A field left drops its draft; a page ending as pages do forgets both.
  write_draft({ task: 't1', field: 'notes', text: 'x' }, storage);
  write_draft(null, storage);
  assert.equal(read_draft(storage), null);
  write_resume(place, storage);
  write_draft({ task: 't1', field: 'notes', text: 'x' }, storage);
  forget_resume(storage);
  assert.equal(session.items.size, 0);
});

test('after a crash of the program the local storage brings both back for ten minutes', () => {
  const t0 = 1_800_000_000_000;
  const lasting = fake_storage();
  const before = { session: fake_storage(), lasting, now: t0 };
  const place = { nav: { kind: 'next' }, home: false, selected: 't1', scroll: 0, top: null };
  write_resume(place, before);
  write_draft({ task: 't1', field: 'title', text: 'Call Ann' }, { ...before, now: t0 + 5 * 60_000 });

  // The restarted program's window has an empty session storage; the newest write counts.
  const after = (ms) => ({ session: fake_storage(), lasting, now: t0 + ms });
  const late = MAX_AGE_MS + 5 * 60_000;
  for (const [ms, back] of [
    [60_000, true],
    [late - 1000, true],
    [late + 1000, false],
  ]) {
    assert.deepEqual(read_resume(after(ms)), back ? place : null, `${ms} ms`);
    assert.deepEqual(read_draft(after(ms)), back ? { task: 't1', field: 'title', text: 'Call Ann' } : null, `${ms} ms`);
  }

  // The session storage, while the window lives, keeps them however long it sat still.
  const session = fake_storage();
  write_resume(place, { session, lasting, now: t0 });
  assert.deepEqual(read_resume({ session, lasting, now: t0 + 10 * MAX_AGE_MS }), place);

  // Left or ended as pages end, nothing is kept in either.
  write_draft(null, { session, lasting });
  assert.equal(read_draft(after(60_000)), null);
  forget_resume({ session, lasting });
  assert.equal(lasting.items.size + session.items.size, 0);
});
