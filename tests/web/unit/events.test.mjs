// The backend's events are named in one list on each side of the bridge: the page's
// (web/src/bridge/events.js) and the C++ side's (src/commands/page_events.h). The two hold the
// same names, and the page listens and emits only by its list.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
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

function sources(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(js|jsx)$/.test(name) ? [path] : [];
  });
}

test('the page listens and emits only by the list', () => {
  const literal = /\b(listen|emit)\(\s*['"`]/;
  const found = sources(join(root, 'web/src'))
    .filter((path) => literal.test(readFileSync(path, 'utf8')))
    .map((path) => path.slice(root.length + 1));
  assert.deepEqual(found, []);
});
