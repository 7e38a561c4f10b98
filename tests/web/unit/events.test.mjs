// The backend's events are named in one list on each side of the bridge: the page's
// (web/src/bridge/events.js) and the C++ side's (src/commands/page_events.h). The two hold the
// same names, and the page listens and emits only by its list.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { events } from '../../../web/src/bridge/events.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');

test('the page and the C++ side name the same events', () => {
  const header = readFileSync(join(root, 'src/commands/page_events.h'), 'utf8');
  const constants = [...header.matchAll(/inline constexpr std::string_view k\w+ = "([^"]+)";/g)].map((m) => m[1]);
  const listed = header
    .match(/kAll = \{([^}]*)\}/)[1]
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean);
  assert.equal(listed.length, constants.length, 'every event constant is in kAll');
  assert.deepEqual([...constants].sort(), Object.values(events).sort());
});

// The page's script files under `folder`, at any depth.
const sources = (folder) =>
  readdirSync(folder, { recursive: true })
    .filter((name) => /\.(js|jsx)$/.test(name))
    .map((name) => join(folder, name));

test('the page listens and emits only by the list', () => {
  const literal = /\b(listen|emit)\(\s*['"`]/;
  const found = sources(join(root, 'web/src'))
    .filter((path) => literal.test(readFileSync(path, 'utf8')))
    .map((path) => path.slice(root.length + 1));
  assert.deepEqual(found, []);
});
