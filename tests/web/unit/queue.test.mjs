// The window's command queue, the slow-call notes and the stall watchdog, on a fake clock.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { direct_commands, make_api, make_direct } from '../../../web/src/bridge/command_table.js';
import { make_queue, make_stall_watch, make_watchdog } from '../../../web/src/bridge/queue.js';

// A backend whose calls settle when the test says so, and a clock the test moves.
function fixture() {
  const clock = { t: 0 };
  const calls = [];
  const notes = [];
  const invoke = (command, args) =>
    new Promise((resolve, reject) => calls.push({ command, args, resolve, reject }));
  const queue = make_queue({ invoke, now: () => clock.t, report_slow: (text) => notes.push(text) });
  return { clock, calls, notes, queue };
}
const settle = () => new Promise((resolve) => setImmediate(resolve));

test('queued commands reach the backend one at a time, in call order, also after a failure', async () => {
  const { calls, queue } = fixture();
  const first = queue.queued_invoke('complete', { id: 'a' });
  const second = queue.queued_invoke('view', { view: { kind: 'inbox' } });
  await settle();
  assert.deepEqual(calls.map((c) => c.command), ['complete']);
  assert.equal(queue.running_command(), 'complete');
  calls[0].reject('no such task');
  await assert.rejects(first, (e) => e === 'no such task');
  await settle();
  assert.deepEqual(calls.map((c) => c.command), ['complete', 'view']);
  calls[1].resolve([]);
  assert.deepEqual(await second, []);
  assert.equal(queue.running_command(), '');
});

test("a call to an idle queue reaches the backend in the caller's turn; one that throws is a failure like any", async () => {
  const { calls, queue } = fixture();
  const first = queue.queued_invoke('sidebar', {});
  assert.deepEqual(calls.map((c) => c.command), ['sidebar']);
  const second = queue.queued_invoke('view', {});
  assert.equal(calls.length, 1);
  calls[0].resolve({});
  await first;
  await settle();
  assert.deepEqual(calls.map((c) => c.command), ['sidebar', 'view']);
  calls[1].resolve([]);
  await second;
  await settle();
  queue.queued_invoke('completed', {});
  assert.equal(calls.length, 3);
  calls[2].resolve([]);
  await settle();

  const throwing = make_queue({
    invoke: (command) => {
      if (command === 'bad') throw 'no bridge';
      return Promise.resolve(command);
    },
    now: () => 0,
    report_slow: () => {},
  });
  await assert.rejects(throwing.queued_invoke('bad', {}), (e) => e === 'no bridge');
  assert.equal(await throwing.queued_invoke('good', {}), 'good');
});

test('the next call goes out in the turn in which the one before it settles, before its caller handles the answer', async () => {
  const { calls, queue } = fixture();
  const sent_when_handled = [];
  const handle = () => sent_when_handled.push(calls.map((c) => c.command).join(' '));
  for (const command of ['sidebar', 'view', 'completed']) queue.queued_invoke(command, {}).then(handle, handle);
  calls[0].resolve({});
  await settle();
  calls[1].reject('gone');
  await settle();
  calls[2].resolve([]);
  await settle();
  assert.deepEqual(sent_when_handled, ['sidebar view', 'sidebar view completed', 'sidebar view completed']);
});

test('slow waits and slow runs are noted with whole milliseconds; 2000 ms is not slow', async () => {
  const { clock, calls, notes, queue } = fixture();
  queue.queued_invoke('view', {});
  const behind = queue.queued_invoke('sidebar', {});
  await settle();
  clock.t = 2500.4;
  calls[0].resolve([]);
  await settle();
  clock.t = 2500.4 + 2001;
  calls[1].resolve({});
  await behind;
  assert.deepEqual(notes, ['"view" took 2500 ms', '"sidebar" waited 2500 ms behind "view"', '"sidebar" took 2001 ms']);

  notes.length = 0;
  const exact = queue.queued_invoke('task', {});
  await settle();
  clock.t += 2000;
  calls[2].resolve({});
  await exact;
  assert.deepEqual(notes, []);
});

test('direct commands skip the queue and are never timed', async () => {
  const { clock, calls, notes, queue } = fixture();
  queue.queued_invoke('view', {});
  await settle();
  for (const command of ['claude_connect', 'mstodo_connect', 'note_slow']) queue.queued_invoke(command, {});
  assert.deepEqual(calls.map((c) => c.command), ['view', 'claude_connect', 'mstodo_connect', 'note_slow']);
  clock.t = 5000;
  for (const call of calls.slice(1)) call.resolve(null);
  await settle();
  assert.deepEqual(notes, []);
});

test('the command table leaves unset arguments out', () => {
  const sent = [];
  const api = make_api((command, args) => sent.push([command, args]));
  api.updateStep('s1', 'New title');
  api.capture('Buy milk');
  api.capture('Call Ann', { my_day: '2026-05-01' });
  api.setContext('t', 'c', false);
  assert.deepEqual(sent, [
    ['update_step', { id: 's1', title: 'New title' }],
    ['capture', { title: 'Buy milk' }],
    ['capture', { title: 'Call Ann', placement: { my_day: '2026-05-01' } }],
    ['set_context', { taskId: 't', contextId: 'c', on: false }],
  ]);
});

test('the commands sent outside the queue are the table\'s, and only the sign-ins are also methods of api', () => {
  const sent = [];
  const api = make_api((command, args) => sent.push(['queued', command, args]));
  const direct = make_direct((command, args) => sent.push(['direct', command, args]));
  assert.deepEqual(Object.keys(direct).sort(), ['noteSlow', 'setBadge', 'updateCheck', 'updateInstall']);
  for (const method of Object.keys(direct)) assert.equal(method in api, false, method);
  api.mstodoConnect();
  direct.noteSlow('slow');
  direct.setBadge(3, 32, [1], []);
  assert.deepEqual(sent, [
    ['queued', 'mstodo_connect', {}],
    ['direct', 'note_slow', { what: 'slow' }],
    ['direct', 'set_badge', { count: 3, size: 32, overlay: [1], corner: [] }],
  ]);
  for (const command of ['claude_connect', 'mstodo_connect', 'note_slow', 'update_check', 'update_install', 'set_badge']) {
    assert.equal(direct_commands.has(command), true, command);
  }
  assert.equal(direct_commands.has('view'), false);
});

test('the stall watchdog reports long gaps of a visible page only', () => {
  const clock = { t: 0 };
  const notes = [];
  const state = { visible: true, running: '' };
  const tick = make_watchdog({
    now: () => clock.t,
    visible: () => state.visible,
    running_command: () => state.running,
    report_slow: (text) => notes.push(text),
  });
  const after = (ms) => {
    clock.t += ms;
    tick();
  };
  after(500);
  state.running = 'view';
  after(3500.6);
  state.running = '';
  after(600500); // a sleeping computer
  state.visible = false;
  after(4000);
  state.visible = true;
  after(2500); // a gap of exactly 2000 ms
  assert.deepEqual(notes, ['the window did not run for 3001 ms (while "view" ran)']);
});

test('the stall watchdog ticks only while the window is in use', () => {
  const clock = { t: 0 };
  const notes = [];
  const state = { running: '' };
  const timers = new Map();
  let next_id = 1;
  const watch = make_stall_watch({
    now: () => clock.t,
    visible: () => true,
    running_command: () => state.running,
    report_slow: (text) => notes.push(text),
    set_interval: (f) => {
      timers.set(next_id, f);
      return next_id++;
    },
    clear_interval: (id) => timers.delete(id),
  });
  // Runs the ticks of `ms` milliseconds, one every 500 ms.
  const pass = (ms) => {
    for (let t = 0; t < ms; t += 500) {
      clock.t += 500;
      for (const f of [...timers.values()]) f();
    }
  };
  watch.wake();
  assert.equal(timers.size, 1);
  pass(9500);
  assert.equal(watch.awake(), true);
  pass(500); // 10 s without a press, a key or a command: no timer runs any more
  assert.equal(timers.size, 0);
  pass(60000);
  // Woken after a minute at rest: the rest is not a stall.
  watch.wake();
  pass(1000);
  assert.deepEqual(notes, []);
  // A long command keeps it awake past the 10 s.
  state.running = 'import';
  pass(20000);
  assert.equal(watch.awake(), true);
  state.running = '';
  pass(500);
  assert.equal(watch.awake(), false);
  // Another wake while awake keeps one timer.
  watch.wake();
  watch.wake();
  assert.equal(timers.size, 1);
});
