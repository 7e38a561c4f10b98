// The import dialog's choices: options per list, first choices, descriptions, the button and
// the rules sent.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  build_rules,
  context_slug,
  import_button_text,
  import_summary,
  list_description,
  option_key_of_rule,
  rule_options,
} from '../../../web/src/lib/import_rules.js';

test('options of a list, with an active project of the same name offered once', () => {
  const options = rule_options('Errands', { as: 'inbox' }, ['errands', 'House']);
  assert.deepEqual(
    options.map((o) => [o.key, o.label, o.group]),
    [
      ['inbox', 'Inbox', 'Lists'],
      ['waiting', 'Waiting For', 'Lists'],
      ['area', 'Area "Errands"', 'Lists'],
      ['someday', 'Area "Errands", Someday', 'Lists'],
      ['context', 'Context @errands', 'Lists'],
      ['project:Errands', 'Project "Errands"', 'Projects'],
      ['project:House', 'Project "House"', 'Projects'],
      ['projects', 'Each task a new project', 'Projects'],
      ['skip', 'Leave out', null],
    ],
  );
  assert.equal(rule_options('Books', null, [])[5].label, 'New project "Books"');
  assert.deepEqual(rule_options('Calls', { as: 'context', name: '@phone' }, [])[4].rule, { as: 'context', name: '@phone' });
  assert.equal(context_slug('  Phone   Calls '), '@phone-calls');
});

test('first choice from the suggestion', () => {
  for (const [rule, key] of [
    [{ as: 'area', someday: true }, 'someday'],
    [{ as: 'area', someday: false, name: null }, 'area'],
    [{ as: 'project', name: 'Move' }, 'project:Move'],
    [{ as: 'context', name: '@x' }, 'context'],
    [{ as: 'waiting' }, 'waiting'],
    [{ as: 'projects' }, 'projects'],
  ]) {
    assert.equal(option_key_of_rule(rule), key);
  }
});

test('descriptions by source and boxes', () => {
  const cases = [
    [{ open: 0, done: 3 }, 'inbox', { source: 'mstodo', done: false }, '0 open + 3 done'],
    [{ open: 2, done: 0 }, 'inbox', { source: 'mstodo', done: false }, '2 open'],
    [{ open: 2, done: 4 }, 'inbox', { source: 'google', done: false }, '2 open'],
    [{ open: 2, done: 4 }, 'inbox', { source: 'google', done: true }, '2 open + 4 completed'],
    [{ open: 0, done: 2 }, 'area', { source: 'google', done: false }, 'nothing open: just the list'],
    [{ open: 0, done: 2 }, 'area', { source: 'google', done: true }, 'nothing open: the list + 2 completed'],
    [{ open: 0, done: 2 }, 'inbox', { source: 'google', done: true }, 'nothing open: 2 completed'],
    [{ open: 0, done: 0 }, 'skip', { source: 'google', done: true }, 'nothing open'],
  ];
  for (const [list, choice, options, text] of cases) assert.equal(list_description(list, choice, options), text);
});

test('the import button counts what takes part and is not left out', () => {
  const lists = [
    { name: 'A', open: 1, done: 2 },
    { name: 'B', open: 0, done: 3 },
  ];
  const choose = { A: 'inbox', B: 'area' };
  assert.equal(import_button_text(lists, choose, { source: 'mstodo' }), 'Import 1 open task');
  assert.equal(import_button_text(lists, { A: 'skip', B: 'skip' }, { source: 'mstodo' }), 'Import 0 open tasks');
  assert.equal(import_button_text(lists, choose, { source: 'google', done: true }), 'Import 1 open + 2 completed');
  assert.equal(import_button_text(lists, choose, { source: 'google', done: true, empty: true }), 'Import 1 open + 5 completed');
  assert.equal(import_button_text(lists, choose, { source: 'google', importing: true }), 'Importing...');
});

test('rules: a chosen option each, left-out lists skipped', () => {
  const lists = [
    { name: 'Books', open: 2, done: 0, rule: { as: 'area', someday: true } },
    { name: 'Old', open: 0, done: 1, rule: { as: 'inbox' } },
    { name: 'Shop', open: 1, done: 0, rule: { as: 'inbox' } },
  ];
  const choices = { Books: 'someday', Old: 'inbox', Shop: 'project:House' };
  assert.deepEqual(build_rules(lists, choices, { source: 'google', empty: false, projects: ['House'] }), {
    Books: { as: 'area', someday: true },
    Old: { as: 'skip' },
    Shop: { as: 'project', name: 'House' },
  });
  assert.deepEqual(build_rules(lists, choices, { source: 'mstodo', projects: [] }).Old, { as: 'inbox' });
});

test('the toast after an import', () => {
  const report = { tasks_open: 4, repeating: 1, projects: 2, skipped_existing: 0 };
  assert.equal(import_summary(report), 'Imported 4 open tasks, 1 repeating, 2 projects');
  assert.equal(import_summary({ ...report, skipped_existing: 3 }), 'Imported 4 open tasks, 1 repeating, 2 projects (3 already here)');
});
