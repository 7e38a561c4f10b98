// A fresh reply keeps the parts already shown that did not change, so that only what changed
// is drawn again.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { keep_unchanged } from '../../../web/src/lib/keep_unchanged.js';
import { make_ticks } from '../../../web/src/lib/ticks.js';

const row = (id, extra = {}) => ({ id, title: id, status: 'open', contexts: ['@home'], ...extra });

test('rows are matched by id: unchanged rows stay the old objects, changed ones are new', () => {
  const shown = [row('a'), row('b'), row('c')];
  const fresh = [row('c'), row('a', { title: 'A!' }), row('d')];
  const kept = keep_unchanged(shown, fresh);
  assert.equal(kept[0], shown[2]);
  assert.notEqual(kept[1], shown[0]);
  assert.equal(kept[1].contexts, shown[0].contexts);
  assert.deepEqual(kept, fresh);
  assert.equal(keep_unchanged(shown, [row('a'), row('b'), row('c')]), shown);
  assert.equal(keep_unchanged(shown, shown.slice(0, 2)).length, 2);
});

test('a sidebar with one count changed keeps its lists and everything else', () => {
  const side = { counts: { inbox: 3, next: 5 }, projects: [{ id: 'p', name: 'P', open: 2 }], last_seq: 7 };
  const fresh = { counts: { inbox: 4, next: 5 }, projects: [{ id: 'p', name: 'P', open: 2 }], last_seq: 8 };
  const kept = keep_unchanged(side, fresh);
  assert.notEqual(kept, side);
  assert.notEqual(kept.counts, side.counts);
  assert.equal(kept.projects, side.projects);
  assert.deepEqual(kept, fresh);
  assert.equal(keep_unchanged(null, fresh), fresh);
});

test('a tick is heard by its own row alone', () => {
  const ticks = make_ticks();
  const heard = [];
  const stop = ticks.follow('a', (on) => heard.push(['a', on]));
  ticks.follow('b', (on) => heard.push(['b', on]));
  ticks.add('a');
  assert.ok(ticks.has('a'));
  ticks.delete('a');
  ticks.delete('a');
  stop();
  ticks.add('a');
  assert.deepEqual(heard, [['a', true], ['a', false]]);
});
