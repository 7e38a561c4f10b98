// Automatic icons from names, chosen icons from the sidebar, and the badge's numbers.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  attachment_icon, auto_icon, badge_font_px, badge_size, badge_text, icon_palette, item_icon, set_icon_map,
} from '../../../web/src/lib/icons.js';

test('contexts take the first matching place or tool word, anywhere in the name', () => {
  for (const [name, want] of [
    ['@calls', '📞'], ['@outside', '🚗'], ['@workshop', '🛍️'], ['@garden', '📍'], ['@Email', '✉️'], ['@reading', '📖'],
  ]) {
    assert.equal(auto_icon('context', name), want, name);
  }
});

test('projects and areas take the first keyword row that matches a word', () => {
  for (const [kind, name, want] of [
    ['project', 'Tax return 2025', '💸'],
    ['project', 'Taxes', '💰'],
    ['project', 'Apps', '💻'],
    ['project', 'Application', undefined],
    ['project', 'Home office', '🏠'],
    ['project', 'Classical guitar', '📚'],
    ['project', 'Café', undefined],
    ['area', 'Café', '🗂️'],
    ['area', 'Health', '🩺'],
    ['project', '', undefined],
  ]) {
    assert.equal(auto_icon(kind, name), want, `${kind} ${name}`);
  }
});

test('chosen icons win by id, then by name of the same kind in any case', () => {
  set_icon_map({
    projects: [{ id: 'p1', name: 'Garden', icon: '🌻' }, { id: 'p2', name: 'Car', icon: null }],
    areas: [],
    contexts: [{ id: 'c1', name: 'calls', icon: '☎️' }],
  });
  assert.equal(item_icon('project', 'Garden', 'p1'), '🌻');
  assert.equal(item_icon('project', 'GARDEN'), '🌻');
  assert.equal(item_icon('area', 'Garden'), '🌱');
  assert.equal(item_icon('project', 'Car', 'p2'), '🚗');
  assert.equal(item_icon('context', 'Calls'), '☎️');
  set_icon_map(null);
  assert.equal(item_icon('project', 'Garden', 'p1'), '🌱');
});

test('the palette holds each emoji once, the keyword emoji first', () => {
  assert.equal(icon_palette.length, 169);
  assert.equal(new Set(icon_palette).size, 169);
  assert.deepEqual(icon_palette.slice(0, 3), ['💸', '📈', '💰']);
});

test('attachments by extension', () => {
  for (const [name, want] of [['Scan.JPEG', '🖼️'], ['notes', '📎'], ['report.final.pdf', '📕'], ['a.csv', '📊'], ['x.md', '📄']]) {
    assert.equal(attachment_icon(name), want, name);
  }
});

test('the badge: its text, its font size and its image size', () => {
  assert.equal(badge_text(7), '7');
  assert.equal(badge_text(100), '99+');
  assert.equal(badge_font_px('7', 10), 16);
  assert.equal(badge_font_px('42', 10), 13);
  assert.equal(badge_font_px('99+', 10), 10);
  assert.equal(badge_size(1.5), 24);
  assert.equal(badge_size(0.5), 16);
  assert.equal(badge_size(undefined), 16);
});
