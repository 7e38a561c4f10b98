// Where the user was, kept for a page loaded again after its web process died or the program
// crashed: the place and the field being typed, each read back only when it is whole, from the
// window's session storage or else, for at most ten minutes, from its local storage, and both
// forgotten together. Every record carries the latest key press the page had, and a page loaded
// again tells the shell the highest number its records carry, so that only the presses after it
// are given again.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  press_kept,
  pressing,
  presses_kept,
  presses_kept_at_start,
  read_typed,
  typed_record,
} from '../../../web/src/lib/kept_presses.js';
import {
  MAX_AGE_MS,
  forget_resume,
  kept_press,
  read_box_draft,
  read_draft,
  read_resume,
  write_box_draft,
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

test('kept records carry the latest press, also once emptied, and a new page reads the highest', async () => {
  const stores = {
    session: fake_storage(),
    lasting: fake_storage(),
    now: 1000,
  };
  pressing(41);
  write_box_draft({ where: 'list', text: 'buy mil', sending: [], back: null }, stores);
  pressing(42);
  write_box_draft({ where: 'list', text: 'buy milk', sending: [], back: null }, stores);
  assert.equal(read_box_draft(stores).text, 'buy milk');
  assert.equal(kept_press(stores), 42);
  // Enter sent it (press 43) and its answer emptied the box: the number stays, no box comes back.
  pressing(43);
  write_box_draft(null, stores);
  assert.equal(read_box_draft(stores), null);
  assert.equal(kept_press(stores), 43);
  assert.equal(kept_press({ session: null, lasting: stores.lasting }), 43);
  // A box that still has the keys since its Enter comes back empty, to take the keys typed on.
  write_box_draft({ where: 'home', text: '', held: true }, stores);
  assert.deepEqual(read_box_draft(stores), { where: 'home', text: '', press: 43 });
  assert.equal(kept_press(stores), 43);
  write_box_draft({ where: 'home', text: '', held: false }, stores);
  assert.equal(read_box_draft(stores), null);
  // The editor's draft, written later, counts too; a record of an earlier build carries none.
  pressing(50);
  write_draft({ task: 't1', field: 'title', text: 'Call' }, stores);
  stores.session.setItem('brindo.resume', '{"nav":{"kind":"inbox"}}');
  assert.equal(kept_press(stores), 50);
  assert.equal(kept_press({ session: fake_storage(), lasting: fake_storage() }), 0);

  // What the page tells the shell is what its records held as it started, not what it wrote since.
  presses_kept(50);
  pressing(51);
  assert.equal(presses_kept_at_start(), 50);
  assert.equal(await press_kept(51), 51);
});

test("the capture window's draft keeps its press with its text, and an earlier build's text alone reads back", () => {
  pressing(7);
  const stored = typed_record('half a thou');
  assert.deepEqual(read_typed(stored), {
    text: 'half a thou',
    press: 7,
  });
  assert.deepEqual(read_typed(typed_record('')), {
    text: '',
    press: 7,
  });
  for (const earlier of ['plain text', '42', '{"x":1}']) {
    assert.deepEqual(read_typed(earlier), { text: earlier, press: 0 }, earlier);
  }
  assert.deepEqual(read_typed(null), { text: '', press: 0 });
});

test("a write one storage did not have when the page died: the record with the later press is read", () => {
  const stores = { session: fake_storage(), lasting: fake_storage(), now: 1000 };
  pressing(60);
  write_box_draft({ where: 'list', text: 'befo' }, stores);
  pressing(61);
  write_box_draft({ where: 'list', text: 'befor' }, stores);
  const newer = stores.lasting.getItem('brindo.captureBox');
  // The session storage kept the older one, the local storage the newer, and the other way round.
  for (const [older, later] of [
    ['session', 'lasting'],
    ['lasting', 'session'],
  ]) {
    pressing(60);
    write_box_draft({ where: 'list', text: 'befo' }, { [older]: stores[older], now: 1000 });
    stores[later].setItem('brindo.captureBox', newer);
    assert.deepEqual(read_box_draft(stores), { where: 'list', text: 'befor', press: 61 }, later);
    assert.equal(kept_press(stores), 61, later);
  }
  // The thoughts kept as sent count with the records: their Enter was had.
  assert.equal(kept_press({ ...stores, more: [62, 0] }), 62);
});
