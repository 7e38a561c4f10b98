// The sync status line, problems against being offline, update notes and the QR image.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  format_sync_time,
  has_sync_problem,
  is_sync_offline,
  join_note_lines,
  qr_image_source,
  sync_status_text,
} from '../../../web/src/lib/sync_status.js';
import { phone_agent } from '../../../web/src/lib/phone.js';
import { read_open_at } from '../../../web/src/lib/prefs.js';

const now = new Date(2026, 4, 20, 15, 0);
const earlier_today = new Date(2026, 4, 20, 9, 5).toISOString();
const yesterday = new Date(2026, 4, 19, 9, 5).toISOString();
const offline = 'Cannot reach the sync server: connection refused';

test('status text, first matching rule', () => {
  const cases = [
    [null, ''],
    [{ enabled: false, error: 'x' }, 'off'],
    [{ enabled: true, running: true, error: offline }, 'syncing...'],
    [{ enabled: true, error: offline, last: earlier_today }, `offline, last ${format_sync_time(earlier_today, now)}`],
    [{ enabled: true, error: offline }, 'offline'],
    [{ enabled: true, error: 'The sync server refused this sync code' }, 'problem'],
    [{ enabled: true, last: earlier_today }, `on, ${format_sync_time(earlier_today, now)}`],
    [{ enabled: true }, 'on'],
  ];
  for (const [info, text] of cases) assert.equal(sync_status_text(info, now), text);
});

test('time of day today, month and day before, nothing for a bad date', () => {
  assert.match(format_sync_time(earlier_today, now), /9.05/);
  assert.doesNotMatch(format_sync_time(yesterday, now), /9.05/);
  assert.match(format_sync_time(yesterday, now), /19/);
  assert.equal(format_sync_time('not a date', now), '');
});

test('offline is not a problem', () => {
  assert.equal(is_sync_offline({ enabled: true, error: offline }), true);
  assert.equal(has_sync_problem({ enabled: true, error: offline }), false);
  assert.equal(has_sync_problem({ enabled: true, error: 'sync data too short' }), true);
  assert.equal(has_sync_problem({ enabled: false, error: 'sync data too short' }), false);
});

test('indented note lines join the line before', () => {
  assert.equal(join_note_lines('Fixes:\n  the calendar\nNew: sharing'), 'Fixes: the calendar\nNew: sharing');
});

test('the QR code is an image source, the SVG text escaped inside it', () => {
  const src = qr_image_source('<svg xmlns="http://www.w3.org/2000/svg"><script>x</script></svg>');
  assert.match(src, /^data:image\/svg\+xml;charset=utf-8,%3Csvg/);
  assert.doesNotMatch(src, /[<>"]/);
});

test('phone user agents and the start screen', () => {
  for (const [agent, phone] of [
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', true],
    ['Mozilla/5.0 (Linux; ANDROID 14)', true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', false],
  ]) {
    assert.equal(phone_agent(agent), phone);
  }
  const values = { 'brindo.openAt': 'LAST' };
  globalThis.localStorage = { getItem: (k) => values[k] ?? null, setItem: () => {}, removeItem: () => {} };
  assert.equal(read_open_at(), 'home');
  values['brindo.openAt'] = 'last';
  assert.equal(read_open_at(), 'last');
});
