// The main window's controller without a browser: a fake backend of a few tasks that counts its
// changes as the real one does, and the window's store read back after each action.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { complete_label } from '../../../web/src/components/main/in_flight.js';
import { make_window_controller } from '../../../web/src/components/main/window_controller.js';
import { make_store, initial_window_state } from '../../../web/src/components/main/window_state.js';
import { merge_marks } from '../../../web/src/bridge/queue.js';
import { record_sort } from '../../../web/src/lib/undo_history.js';

// Lets every promise that can settle now do so.
const settle = () => new Promise((resolve) => setImmediate(resolve));

// Lets the fake backend's replies and everything waiting on them run.
async function flush() {
  for (let i = 0; i < 20; i += 1) await settle();
}

const row = (id, extra = {}) => ({ id, title: id, status: 'open', list: 'inbox', ...extra });

// A backend holding `tasks` by view kind; every command that changes something raises the
// change sequence and says so in its stored mark, as the bridge hands it to `stored_by`, and
// `calls` records the commands in order.
function fake_backend(tasks) {
  const calls = [];
  let seq = 1;
  let undo_id = null;
  let marks = null; // the stored marks of the calls of the change running
  const change = (label) => {
    seq += 1;
    undo_id = `u${seq}`;
    marks?.push({ stored: true, undo_id, undo: `Change ${undo_id}`, undid: null });
    return label;
  };
  const stored_by = async (fn) => {
    const own = (marks = []);
    try {
      return { ok: true, value: await fn(), stored: merge_marks(own) };
    } catch (error) {
      return { ok: false, error, stored: merge_marks(own) };
    } finally {
      marks = null;
    }
  };
  const all = new Map(Object.values(tasks).flat().map((r) => [r.id, r]));
  const find = (id) => all.get(id);
  const api = {
    sidebar: async () => ({ last_seq: seq, undo_id, undo: undo_id ? `Change ${undo_id}` : null, today: '2030-01-10', counts: { today: 0 } }),
    view: async (nav) => {
      if (nav.kind === 'project' && !tasks[`project${nav.id}`]) throw 'no such project';
      return [...(tasks[nav.kind + (nav.id ?? '')] ?? [])];
    },
    completed: async () => [],
    project: async (id) => ({ id, title: `Project ${id}` }),
    task: async (id) => ({ row: find(id) }),
    complete: async (id) => {
      all.set(id, { ...all.get(id), status: 'done' });
      for (const list of Object.values(tasks)) {
        const at = list.findIndex((r) => r.id === id);
        if (at >= 0) list.splice(at, 1);
      }
      change(`Complete ${id}`);
    },
    moveTask: async (id, target) => {
      if (find(id)?.list === target.kind) return;
      change('Move');
    },
    updateTask: async () => change('Edit'),
    capture: async (title) => change(`Capture ${title}`),
    syncSoon: async () => {},
    undo: async () => {
      if (!undo_id) return null;
      marks?.push({ stored: true, undo_id: null, undo: null, undid: undo_id });
      return `Change ${undo_id}`;
    },
    redo: async () => null,
    txnTask: async () => null,
    claudeConnected: async () => false,
    claudeConnect: async () => null,
    takeTapped: async () => null,
    syncInfo: async () => ({ enabled: false }),
  };
  // Each command looked up when called, so that a test may hold one back.
  const recorded = Object.fromEntries(
    Object.keys(api).map((name) => [
      name,
      (...args) => {
        calls.push(name);
        return api[name](...args);
      },
    ]),
  );
  return { api: recorded, calls, raw: api, stored_by };
}

function fixture(tasks, state = {}, direct = {}, more_env = {}) {
  const backend = fake_backend(tasks);
  const store = make_store({ ...initial_window_state(), home: false, ...state });
  const timers = [];
  const env = {
    listen: () => Promise.resolve(() => {}),
    app_version: async () => '1.0',
    draw_badge: () => {},
    blur: () => {},
    scroll_top: () => {},
    phone: false,
    set_timeout: (f, ms) => timers.push({ f, ms }),
    clear_timeout: () => {},
    ...more_env,
  };
  const c = make_window_controller({ store, api: backend.api, direct, env, stored_by: backend.stored_by });
  return { c, store, calls: backend.calls, timers, backend: backend.raw, env };
}

test('a change runs, re-reads what is shown, wakes sync and offers Undo named by its own reply', async () => {
  const { c, store, calls, timers } = fixture({ inbox: [row('a'), row('b')] });
  assert.equal(await c.list.onStar(row('a')), true);
  assert.deepEqual(calls.slice(0, 3), ['updateTask', 'sidebar', 'view']);
  assert.ok(calls.includes('syncSoon'));
  assert.deepEqual(store.get().toast, { text: 'Change u2', action: 'undo', named: true });
  assert.equal(timers.at(-1).ms, 4000);
  assert.deepEqual(c.history.undo.map((e) => e.id), ['u2']);
});

test('a move that stores nothing wakes no sync, keeps the history and says so', async () => {
  const { c, store, calls } = fixture({ inbox: [row('a')] });
  await c.move_to('a', { kind: 'inbox' });
  assert.ok(!calls.includes('syncSoon'));
  assert.deepEqual(c.history.undo, []);
  assert.deepEqual(store.get().toast, { text: 'Already there, nothing changed' });
});

test('a move that fails shows its error alone', async () => {
  const { c, store, backend } = fixture({ inbox: [row('a')] });
  backend.moveTask = async () => {
    throw 'That task is gone';
  };
  await c.move_to('a', { kind: 'next' });
  assert.equal(store.get().error, 'That task is gone');
  assert.equal(store.get().toast, null);
});

test('the edited task keeps its place after it left the view, and goes when the editor closes', async () => {
  const tasks = { inbox: [row('a'), row('b'), row('c')] };
  const { c, store, timers } = fixture(tasks, { nav: { kind: 'inbox' } });
  await c.refresh_view();
  c.select('b');
  c.row_menu(row('b')).complete();
  timers.at(-1).f();
  await flush();
  assert.deepEqual(store.get().rows.map((r) => r.id), ['a', 'b', 'c']);
  c.close_editor();
  await settle();
  assert.deepEqual(store.get().rows.map((r) => r.id), ['a', 'c']);
});

test('a project that cannot be read leads to the Inbox without an error; another failure shows', async () => {
  const { c, store } = fixture({ inbox: [row('a')] });
  await c.go_to({ kind: 'project', id: 'gone' });
  await settle();
  assert.deepEqual(store.get().nav, { kind: 'inbox' });
  assert.equal(store.get().error, null);
  assert.deepEqual(store.get().rows.map((r) => r.id), ['a']);
});

test('rows read for a view the user already left are not shown', async () => {
  const { c, store } = fixture({ inbox: [row('a')], next: [row('n', { list: 'next' })] });
  const first = c.go_to({ kind: 'inbox' });
  const second = c.go_to({ kind: 'next' });
  await Promise.all([first, second]);
  assert.deepEqual(store.get().rows_nav, { kind: 'next' });
  assert.deepEqual(store.get().rows.map((r) => r.id), ['n']);
});

test('a click on another view asks for its reads before anything is drawn, and scrolls to the top as its rows come', async () => {
  const { c, store, calls, env } = fixture({ inbox: [row('a')], next: [row('n', { list: 'next' })] });
  await c.go_to({ kind: 'inbox' });
  const seen = [];
  env.scroll_top = () => seen.push(`scroll with ${store.get().rows_nav.kind} shown`);
  store.subscribe((state) => seen.push(`${state.nav.kind} after ${calls.length} calls`));
  calls.length = 0;
  const going = c.go_to({ kind: 'next' });
  assert.deepEqual(calls, ['sidebar', 'view', 'completed']);
  assert.deepEqual(seen, ['next after 3 calls']);
  await going;
  assert.equal(seen[1], 'scroll with inbox shown');
  assert.deepEqual(store.get().rows_nav, { kind: 'next' });
  // Views without a list of rows scroll at once.
  seen.length = 0;
  await c.go_to({ kind: 'projects' });
  assert.equal(seen[0], 'scroll with next shown');
});

test("a view's rows are shown while its completed tasks are read; the Today badge is drawn after the reads", async () => {
  const { c, store, backend, env } = fixture({ next: [row('n', { list: 'next' })] }, { nav: { kind: 'next' } });
  let give_completed;
  backend.completed = () => new Promise((resolve) => (give_completed = resolve));
  const badges = [];
  env.draw_badge = (count) => badges.push(`${count} with ${store.get().completed.length} completed`);
  const reading = c.refresh_view();
  await settle();
  assert.deepEqual(store.get().rows.map((r) => r.id), ['n']);
  assert.deepEqual(badges, []);
  give_completed([row('d', { status: 'done' })]);
  await reading;
  assert.deepEqual(badges, ['0 with 1 completed']);
});

test('undo goes back to the view of the change, selects nothing else and flashes the task', async () => {
  const { c, store } = fixture({ inbox: [row('a')], next: [] }, { nav: { kind: 'inbox' } });
  await c.list.onStar(row('a'));
  await c.go_to({ kind: 'next' });
  await c.undo_change();
  await settle();
  const s = store.get();
  assert.deepEqual(s.nav, { kind: 'inbox' });
  assert.deepEqual({ id: s.reveal.id, flash: s.reveal.flash }, { id: 'a', flash: true });
  assert.equal(s.toast.text, 'Undid: Change u2');
});

test('connecting the assistant goes through the command table', async () => {
  const { c, store, calls } = fixture({});
  await c.connect_assistant();
  assert.deepEqual(calls, ['claudeConnected', 'claudeConnect']);
  assert.match(store.get().toast.text, /^Connected\. Restart the Claude app/);
});

test('an undo pressed before a change has been stored takes that change back after it, not the sort switched before it', async () => {
  const { c, store, backend, calls } = fixture({ inbox: [row('a'), row('b')] }, { nav: { kind: 'inbox' } });
  await c.refresh_view();
  // The list's sort switched to "My order", as a drag does before its reorder.
  const switched = { list: 'inbox', prev: { by: 'title', rev: false }, next: { by: 'mine', rev: false } };
  record_sort(c.history, switched, { kind: 'inbox' });
  // The star's reply is held until the undo has been asked for.
  const update = backend.updateTask;
  let release;
  backend.updateTask = () => new Promise((resolve) => (release = () => resolve(update())));
  calls.length = 0;
  const change = c.list.onStar(row('a'));
  const undoing = c.undo_change();
  await flush();
  assert.deepEqual(calls, ['updateTask'], 'the undo waits for the star');
  release();
  assert.equal(await change, true);
  await undoing;
  assert.ok(calls.indexOf('undo') > calls.indexOf('updateTask'));
  assert.deepEqual(c.history.undo.map((e) => e.kind), ['sort'], 'the sort switch waits for the next undo');
  assert.equal(store.get().toast.text, 'Undid: Change u2', "the undo's toast stays");
});

test('a tick is sent after its wait with the occurrence seen; a second click in the wait takes it back', async () => {
  const a = row('a', { due: '2030-01-10', repeats: 'every day' });
  const { c, calls, timers, backend } = fixture({ inbox: [a, row('b')] }, { nav: { kind: 'inbox' } });
  await c.refresh_view();
  const sent = [];
  const complete = backend.complete;
  backend.complete = (id, occurrence) => {
    sent.push([id, occurrence]);
    return complete(id);
  };
  calls.length = 0;
  c.list.onTick(a);
  const wait = timers.at(-1);
  assert.equal(wait.ms, 700);
  c.list.onTick(row('b'));
  c.list.onTick(row('b'));
  assert.ok(c.ticks.has('a') && !c.ticks.has('b'), 'b was taken back');
  assert.deepEqual(
    c.history.undo.map((e) => e.kind),
    ['tick'],
  );
  timers.at(-1).f(); // b's wait ends all the same (this fake clears no timer): nothing is sent
  await flush();
  assert.deepEqual(calls, []);

  wait.f();
  await flush();
  assert.deepEqual(sent, [['a', { due: '2030-01-10' }]]);
  assert.ok(!c.ticks.has('a'));
  assert.deepEqual(
    c.history.undo.map((e) => e.kind),
    ['txn'],
  );
  // A click on a row whose completion is on its way sends no second one, even once every wait
  // has ended.
  const again = fixture({ inbox: [row('x')] });
  const send = again.backend.complete;
  let answer;
  again.backend.complete = (id) => new Promise((resolve) => (answer = () => resolve(send(id))));
  again.c.list.onTick(row('x'));
  again.timers.at(-1).f();
  again.c.list.onTick(row('x'));
  for (const timer of again.timers) timer.f();
  answer();
  await flush();
  assert.equal(again.calls.filter((name) => name === 'complete').length, 1);
});

// The shell tells when a press was made; a click the page had late (held behind keys, or a
// busy page) waits what is left of the wait from the press, but half the wait at least.
test('a tick the page had late waits out what is left of the wait from the press, half of it at least', () => {
  const cases = [
    { phone: false, late: undefined, ms: 700 },
    { phone: false, late: 0, ms: 700 },
    { phone: false, late: 200, ms: 500 },
    { phone: false, late: 350, ms: 350 },
    { phone: false, late: 5000, ms: 350 },
    { phone: true, late: 400, ms: 900 },
    { phone: true, late: 5000, ms: 650 },
  ];
  for (const { phone, late, ms } of cases) {
    const { c, timers } = fixture({ inbox: [row('a')] }, {}, {}, { phone });
    c.list.onTick(row('a'), late);
    assert.equal(timers.at(-1).ms, ms, `${phone ? 'phone, ' : ''}pressed ${late} ms before`);
  }
});

test('undo while a tick waits takes the tick back, never the change before it', async () => {
  const { c, store, calls, timers } = fixture({ inbox: [row('a'), row('b')] }, { nav: { kind: 'inbox' } });
  await c.list.onStar(row('a'));
  c.list.onTick(row('b', { title: 'Task B' }));
  const wait = timers.at(-1);
  calls.length = 0;
  await c.undo_change();
  assert.deepEqual(calls, [], 'nothing reaches the backend');
  assert.ok(!c.ticks.has('b'));
  assert.deepEqual(
    c.history.undo.map((e) => e.id),
    ['u2'],
    "the star's entry stays",
  );
  assert.deepEqual(store.get().toast, { text: 'Undid: Complete "Task B"', action: 'undo', redo: true, say: true });
  wait.f();
  await flush();
  assert.deepEqual(calls, []);
});

test('a change asked for while a tick waits takes the tick along, first; a tick whose wait ends in an undo goes after the undo', async () => {
  const { c, calls, timers, backend } = fixture({ inbox: [row('a'), row('b'), row('c')] }, { nav: { kind: 'inbox' } });
  c.list.onTick(row('a'));
  const star = c.list.onStar(row('b'));
  assert.equal(await star, true);
  assert.ok(calls.indexOf('complete') >= 0 && calls.indexOf('complete') < calls.indexOf('updateTask'));
  assert.deepEqual(
    c.history.undo.map((e) => e.id),
    ['u2', 'u3'],
  );

  // An undo whose reply is held: a tick clicked meanwhile, its wait over, waits until the undo
  // has ended.
  const undo = backend.undo;
  let release;
  backend.undo = () => new Promise((resolve) => (release = () => resolve(undo())));
  calls.length = 0;
  const undoing = c.undo_change();
  c.list.onTick(row('c'));
  timers.at(-1).f();
  await flush();
  assert.deepEqual(calls, ['undo'], 'the completion waits for the undo');
  release();
  await undoing;
  await flush();
  assert.ok(calls.indexOf('complete') > calls.indexOf('undo'));
  assert.equal(c.history.undo.at(-1).id, 'u4', 'the tick stored after the undo');
  assert.deepEqual(c.history.redo, [], 'and ended the redo history');
});

test('a capture while a tick waits leaves the tick its wait, so its row stays; it is stored after it', async () => {
  const { c, calls, timers, store } = fixture({ inbox: [row('a'), row('b')] }, { nav: { kind: 'inbox' } });
  await c.refresh_view();
  c.list.onTick(row('a'));
  const wait = timers.at(-1);
  c.capture('a thought');
  await flush();
  const sent = () => calls.filter((name) => name === 'complete' || name === 'capture');
  assert.deepEqual(sent(), [], 'nothing goes before the wait is out');
  assert.ok(c.ticks.has('a'));
  assert.deepEqual(
    store.get().rows.map((r) => r.id),
    ['a', 'b'],
    'the ticked row keeps its place',
  );
  wait.f();
  await flush();
  assert.deepEqual(sent(), ['complete', 'capture']);
});

// A local storage that keeps its items in `kept`.
const storage_in = (kept) => ({
  getItem: (k) => kept.get(k) ?? null,
  setItem: (k, v) => kept.set(k, String(v)),
  removeItem: (k) => kept.delete(k),
});

test("a sort changed by the user is the window's state, kept on the device, undone and redone in its view", async () => {
  const kept = new Map();
  globalThis.localStorage = storage_in(kept);
  try {
    const { c, store } = fixture({ inbox: [row('a')], next: [] }, { nav: { kind: 'inbox' } });
    const seen = [];
    const stop = c.sorts.subscribe(() => seen.push(c.sorts.of('inbox')));
    c.sorts.change('inbox', { by: 'title' });
    c.sorts.change('inbox', { by: 'title', rev: false });
    assert.deepEqual(store.get().sorts, { inbox: { by: 'title', rev: false } });
    assert.equal(kept.get('brindo.sort.inbox'), '{"by":"title","rev":false}');
    assert.equal(store.get().toast.text, 'Sort: A to Z');
    assert.deepEqual(c.history.undo.map((e) => e.kind), ['sort'], 'the same sort again is no change');
    const title = c.sorts.of('inbox');
    assert.equal(seen.at(-1), title, 'a follower sees the new sort');

    await c.go_to({ kind: 'next' });
    await c.undo_change();
    await flush();
    assert.deepEqual(store.get().nav, { kind: 'inbox' }, 'the undo goes back to the view of the sort');
    assert.deepEqual(c.sorts.of('inbox'), { by: 'mine', rev: false });
    assert.equal(kept.has('brindo.sort.inbox'), false);
    assert.equal(store.get().toast.text, 'Undid: Sort');

    await c.redo_change();
    assert.deepEqual(c.sorts.of('inbox'), { by: 'title', rev: false });
    assert.equal(kept.get('brindo.sort.inbox'), '{"by":"title","rev":false}');
    assert.equal(store.get().toast.text, 'Redid: Sort');
    stop();
  } finally {
    delete globalThis.localStorage;
  }
});

test('the sync status and the found update are the window state, read again on "synced" and checked on the chosen channel', async () => {
  const channels = [];
  const direct = { updateCheck: async (test) => channels.push(test) && { version: '9.9' } };
  const { c, store, backend, env } = fixture({ inbox: [] }, { updates_test: false }, direct);
  let synced = null;
  env.listen = (name, handler) => {
    synced = handler;
    return Promise.resolve(() => {});
  };
  let info = { enabled: false };
  backend.syncInfo = async () => info;
  const status = c.status;
  let remote = 0;
  const stop = status.watch_sync(() => (remote += 1));
  try {
    await flush();
    assert.deepEqual(store.get().sync_info, { enabled: false });
    info = { enabled: true };
    synced({ payload: 0 });
    await flush();
    assert.deepEqual(store.get().sync_info, { enabled: true });
    assert.equal(remote, 0, 'a sync that brought nothing leaves the view');
    synced({ payload: 2 });
    await flush();
    assert.equal(remote, 1);
  } finally {
    stop();
  }

  status.set_test_channel(true);
  assert.equal(store.get().updates_test, true);
  status.set_found_update(await status.check_for_update());
  assert.deepEqual(channels, [true]);
  assert.deepEqual(store.get().found_update, { version: '9.9' });
});

test('the preferences among the window state are written to local storage as they change, and only then', async () => {
  const kept = new Map();
  const writes = [];
  globalThis.localStorage = {
    getItem: (k) => kept.get(k) ?? null,
    setItem: (k, v) => writes.push(k) && kept.set(k, String(v)),
    removeItem: (k) => writes.push(k) && kept.delete(k),
  };
  try {
    const { c } = fixture({ inbox: [], next: [] }, { nav: { kind: 'inbox' }, show_completed: false });
    await c.go_to({ kind: 'next' });
    c.list.onToggleCompleted();
    c.set({ sched_calendar: true });
    c.status.set_test_channel(true);
    c.sorts.change('next', { by: 'due' });
    c.sorts.change('next', { by: 'mine' });
    assert.deepEqual(Object.fromEntries(kept), {
      'brindo.nav': '{"kind":"next"}',
      'brindo.showCompleted': '1',
      'brindo.schedView': 'calendar',
      'brindo.updates.test': '1',
    });
    writes.length = 0;
    c.set({ sched_calendar: true, search: 'x' });
    c.sorts.change('next', { by: 'mine' });
    assert.deepEqual(writes, [], 'nothing kept changed');
    await c.go_home();
    assert.equal(kept.get('brindo.home'), '1');
  } finally {
    delete globalThis.localStorage;
  }
});

test("the waiting tick's undo label cuts a long title after 40 characters, never inside one", () => {
  const forty = 'a'.repeat(39);
  assert.equal(complete_label(`${forty}😀 and more`), `Complete "${forty}😀..."`);
  assert.equal(complete_label(`${forty}😀`), `Complete "${forty}😀"`, 'a title of exactly 40 stays whole');
  assert.equal(complete_label('Short'), 'Complete "Short"');
});

test('the ticks a page left unsent are sent at the next start, each once; older ones are let go', async () => {
  const kept = new Map();
  globalThis.localStorage = storage_in(kept);
  try {
    const first = fixture({ inbox: [row('a'), row('b')] }, { nav: { kind: 'inbox' } });
    first.c.list.onTick(row('a', { due: '2030-01-10' }));
    first.c.list.onTick(row('b'));
    const left = JSON.parse(kept.get('brindo.pendingTicks'));
    assert.deepEqual(
      left.map((t) => [t.id, t.occurrence]),
      [
        ['a', { due: '2030-01-10' }],
        ['b', { due: null }],
      ],
    );
    left[1].at -= 11 * 60 * 1000; // b was ticked long ago
    kept.set('brindo.pendingTicks', JSON.stringify(left));

    const next = fixture({ inbox: [row('a'), row('b')] }, { nav: { kind: 'inbox' } });
    const sent = [];
    next.backend.complete = async (id, occurrence) => sent.push([id, occurrence]);
    next.c.load();
    await flush();
    assert.deepEqual(sent, [['a', { due: '2030-01-10' }]]);
    assert.equal(kept.has('brindo.pendingTicks'), false);
  } finally {
    delete globalThis.localStorage;
  }
});

test('a tick whose call the ending page cuts off stays kept for the next page; one the backend refused does not', async () => {
  const kept = new Map();
  const listeners = new Map();
  globalThis.localStorage = storage_in(kept);
  globalThis.addEventListener = (name, f) => listeners.set(name, f);
  globalThis.removeEventListener = (name) => listeners.delete(name);
  try {
    const { c, backend, timers } = fixture({ inbox: [row('a'), row('b')] }, { nav: { kind: 'inbox' } });
    const stop = c.start();
    backend.complete = async () => {
      throw 'Failed to fetch';
    };
    c.list.onTick(row('a'));
    listeners.get('pagehide')();
    await flush();
    assert.deepEqual(JSON.parse(kept.get('brindo.pendingTicks')).map((t) => t.id), ['a']);

    listeners.get('pageshow')();
    kept.clear();
    c.list.onTick(row('b'));
    timers.at(-1).f();
    await flush();
    assert.equal(kept.has('brindo.pendingTicks'), false);
    stop();
  } finally {
    delete globalThis.localStorage;
    delete globalThis.addEventListener;
    delete globalThis.removeEventListener;
  }
});

test('a tick left unsent stays kept while the next page sends it, and for the page after when that one ends first', async () => {
  const kept = new Map();
  const listeners = new Map();
  globalThis.localStorage = storage_in(kept);
  globalThis.addEventListener = (name, f) => listeners.set(name, f);
  globalThis.removeEventListener = (name) => listeners.delete(name);
  try {
    const first = fixture({ inbox: [row('a')] }, { nav: { kind: 'inbox' } });
    first.c.list.onTick(row('a'));
    const left = kept.get('brindo.pendingTicks');

    // The next page sends it, and ends before the reply (a second web-process death, a reload).
    const second = fixture({ inbox: [row('a')] }, { nav: { kind: 'inbox' } });
    let answer;
    second.backend.complete = () => new Promise((resolve) => (answer = resolve));
    const stop = second.c.start();
    second.c.load();
    await flush();
    assert.ok(answer, 'the kept tick went out');
    assert.equal(kept.get('brindo.pendingTicks'), left, 'kept while it is sent');
    listeners.get('pagehide')();
    answer(Promise.reject('Failed to fetch'));
    await flush();
    assert.equal(kept.get('brindo.pendingTicks'), left, 'kept for the page after');
    stop();

    const third = fixture({ inbox: [row('a')] }, { nav: { kind: 'inbox' } });
    const sent = [];
    third.backend.complete = async (id) => sent.push(id);
    third.c.load();
    await flush();
    assert.deepEqual(sent, ['a']);
    assert.equal(kept.has('brindo.pendingTicks'), false, 'forgotten once answered');
  } finally {
    delete globalThis.localStorage;
    delete globalThis.addEventListener;
    delete globalThis.removeEventListener;
  }
});
