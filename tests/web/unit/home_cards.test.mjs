// Home's card list: reading the stored list, what each card shows, colours, and the list
// operations of the edit mode.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  card_candidates, card_palette, item_card_colors, make_home_card, move_card, parse_home_cards, standard_home_cards,
  with_card, without_card, remove_label, add_label,
} from '../../../web/src/lib/home_cards.js';

const side = (home, extra = {}) => ({
  home,
  counts: { inbox: 3, today: 5, starred: 0, next: 2, waiting: 1, scheduled: 4, someday: 0, reminders: 7, overdue: 0 },
  projects: [
    { id: 'p1', name: 'Garden', open: 0, icon: null },
    { id: 'p2', name: 'Taxes', open: 4, icon: '💰' },
  ],
  areas: [{ id: 'a1', name: 'Home', open: 1 }],
  contexts: [{ id: 'c1', name: 'calls', open: 2 }],
  ...extra,
});

test('the stored list: standard cards unless an array, whose text elements are kept', () => {
  for (const home of [null, '', '{"a":1}', '5', 'not json']) {
    assert.deepEqual(parse_home_cards(side(home)), [...standard_home_cards], String(home));
  }
  assert.deepEqual(parse_home_cards(null), [...standard_home_cards]);
  assert.deepEqual(parse_home_cards(side('[]')), []);
  assert.deepEqual(parse_home_cards(side('["today",3,"inbox"]')), ['today', 'inbox']);
});

test('what a card shows: counts, the overdue Today card, items, and keys that show nothing', () => {
  const s = side(null);
  assert.deepEqual(
    ['inbox', 'reminders', 'logbook', 'review'].map((k) => make_home_card(k, s)).map((c) => [c.label, c.count]),
    [['Inbox', 3], ['Reminders', 7], ['Logbook', undefined], ['Weekly Review', undefined]],
  );
  assert.equal(make_home_card('today', s).sub, undefined);
  const late = make_home_card('today', side(null, { counts: { ...s.counts, overdue: 2 } }));
  assert.deepEqual([late.alert, late.sub, late.count], [true, '2 overdue', 5]);

  const garden = make_home_card('project:p1', s);
  assert.deepEqual([garden.label, garden.count, garden.own, garden.dest], ['Garden', 0, false, { kind: 'project', id: 'p1' }]);
  assert.equal(make_home_card('project:p2', s).own, true);
  assert.deepEqual(make_home_card('context:c1', s).dest, { kind: 'context', id: 'c1' });
  for (const key of ['project:gone', 'area:p1', 'task:x', 'nothing']) assert.equal(make_home_card(key, s), null, key);
});

test('item cards take palette colours by their place among the stored item keys', () => {
  const stored = ['inbox', 'project:gone', 'project:p1', 'today', 'area:a1', 'x:1', 'x:2', 'x:3', 'context:c1'];
  const colors = item_card_colors(stored);
  assert.equal(colors.get('project:p1'), card_palette[1]);
  assert.equal(colors.get('area:a1'), card_palette[2]);
  assert.equal(colors.get('context:c1'), card_palette[0]); // the seventh item key
  assert.equal(colors.has('inbox'), false);
});

test('removing, adding, the add panel and moving by drag', () => {
  const stored = ['inbox', 'today', 'project:p1'];
  assert.deepEqual(without_card(stored, 'inbox'), ['today', 'project:p1']);
  assert.deepEqual(with_card(stored, 'area:a1'), ['inbox', 'today', 'project:p1', 'area:a1']);
  assert.equal(remove_label('Inbox'), 'Remove "Inbox" from Home');
  assert.equal(add_label('Garden'), 'Add "Garden" to Home');

  assert.deepEqual(card_candidates([], side('[]')), [
    ...standard_home_cards, 'project:p1', 'project:p2', 'area:a1', 'context:c1',
  ]);
  assert.deepEqual(card_candidates(['inbox', 'reminders', 'project:p2'], side(null)).slice(-3), ['project:p1', 'area:a1', 'context:c1']);
  assert.ok(!card_candidates(['inbox'], side(null)).includes('reminders'));

  const three = ['a', 'b', 'c'];
  assert.deepEqual(move_card(three, 'a', 'c'), ['b', 'c', 'a']);
  assert.deepEqual(move_card(three, 'c', 'a'), ['c', 'a', 'b']);
  assert.deepEqual(move_card(three, 'a', 'b'), ['b', 'a', 'c']);
  assert.deepEqual(move_card(three, 'b', 'b'), three);
  assert.deepEqual(move_card(three, 'b', 'zz'), three);
});
