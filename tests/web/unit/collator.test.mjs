// The orders of names: titles with case ignored and digit runs as numbers, and the locale's own
// string comparison, in every locale; the lists that order names by them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { text_collator, title_collator } from '../../../web/src/lib/collator.js';
import { active_project_names } from '../../../web/src/lib/import_rules.js';
import { group_rows } from '../../../web/src/lib/rows.js';

// A C or POSIX environment gives the default locale its POSIX variant, which ordered by code
// point: Apple, Date, banana, cherry.
test('A to Z ignores case and reads digit runs as numbers in every locale, the POSIX one included', () => {
  const titles = ['banana', 'Date', 'item 10', 'Apple', 'Item 2', 'cherry', 'élan'];
  const want = 'Apple|banana|cherry|Date|élan|Item 2|item 10';
  for (const locale of ['en-US-u-va-posix', 'en-US-POSIX', 'en-US', 'de', 'fr-CA', 'und']) {
    const collator = title_collator(locale);
    assert.equal([...titles].sort(collator.compare).join('|'), want, locale);
    assert.equal(collator.compare('apple', 'APPLE'), 0, locale);
  }
  // Where a language orders letters its own way, its order holds.
  assert.ok(title_collator('sv-SE').compare('Åsa', 'Zorro') > 0);
  assert.ok(title_collator('en-US-u-va-posix').compare('Åsa', 'Zorro') < 0);
});

// The locale's comparison reads digits one by one and lets case only break a tie; the POSIX
// variant's order (every capital first) is not taken.
test("the locale's string comparison keeps its own order, the POSIX one's capitals not first", () => {
  const names = ['banana', 'Date', 'item 10', 'Apple', 'Item 2', 'apple', 'élan'];
  const want = 'apple|Apple|banana|Date|élan|item 10|Item 2';
  for (const locale of ['en-US-u-va-posix', 'en-US-POSIX', 'en-US', 'de', 'und']) {
    assert.equal([...names].sort(text_collator(locale).compare).join('|'), want, locale);
  }
  assert.ok(text_collator('sv-SE').compare('Åsa', 'Zorro') > 0);
});

const NAMES = ['banana', 'Date', 'item 10', 'Apple', 'Item 2'];
const IN_ORDER = ['Apple', 'banana', 'Date', 'item 10', 'Item 2'];

test("area groups and the project names of an import follow the locale's order", () => {
  const rows = NAMES.map((area, i) => ({ id: String(i), area }));
  const groups = group_rows([{ id: 'x', area: null }, ...rows], 'area').map((g) => g.title);
  assert.deepEqual(groups, [...IN_ORDER, 'No area']);
  const side = { projects: NAMES.map((name) => ({ name, status: 'active' })) };
  assert.deepEqual(active_project_names(side), IN_ORDER);
});
