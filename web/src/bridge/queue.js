// The window's one command queue: queued commands reach the backend one at a time, in the
// order in which they were called, each only after the previous one has settled (a failure
// never stops the queue). Slow waits and slow runs are reported through `report_slow`.
import { direct_commands } from './command_table.js';

const SLOW_MS = 2000;

// What the calls of one change stored, from their stored marks in call order: stored when any
// stored, the undo id and label of the last that has one, the change the last undo took back.
// None when no call answered a mark.
export function merge_marks(marks) {
  const given = marks.filter(Boolean);
  if (given.length === 0) return null;
  const merged = { stored: false, undo_id: null, undo: null, undid: null };
  for (const mark of given) {
    merged.stored ||= !!mark.stored;
    if (mark.undo_id) Object.assign(merged, { undo_id: mark.undo_id, undo: mark.undo });
    if (mark.undid) merged.undid = mark.undid;
  }
  return merged;
}

// `invoke(command, args)` calls the shell and answers a promise; `invoke_marked` the same,
// answering {value, stored} with what the call stored; `now()` is a monotonic clock in
// milliseconds.
export function make_queue({ invoke, invoke_marked, now, report_slow }) {
  const waiting = []; // queued calls not sent yet, in call order
  let busy = false; // a queued call was sent and has not settled yet
  let running = '';
  let previous = '';
  let marks = null; // where the stored marks of the calls asked for now go (`stored_by`)

  function send_next() {
    const next = waiting.shift();
    if (next) next();
    else busy = false;
  }

  function queued_invoke(command, args = {}) {
    if (direct_commands.has(command)) return invoke(command, args);
    const called = now();
    const into = marks;
    return new Promise((resolve, reject) => {
      const send = () => {
        const wait = now() - called;
        if (wait > SLOW_MS) report_slow(`"${command}" waited ${Math.round(wait)} ms behind "${previous}"`);
        running = command;
        previous = command;
        const started = now();
        // The next call goes out in the turn in which this one settles, before whoever waits
        // for this answer handles it (a reply that takes long to show does not hold up the
        // reads queued behind it).
        const settle = (finish, value) => {
          const ran = now() - started;
          if (ran > SLOW_MS) report_slow(`"${command}" took ${Math.round(ran)} ms`);
          running = '';
          send_next();
          finish(value);
        };
        let sent;
        try {
          sent = into
            ? Promise.resolve(invoke_marked(command, args)).then(({ value, stored }) => {
                into.push(stored);
                return value;
              })
            : Promise.resolve(invoke(command, args));
        } catch (error) {
          sent = Promise.reject(error);
        }
        sent.then(
          (result) => settle(resolve, result),
          (error) => settle(reject, error),
        );
      };
      // A call to an idle queue is sent in this turn, before whatever the caller does next (a
      // redraw, say); any other waits until every earlier call has settled.
      if (busy) {
        waiting.push(send);
      } else {
        busy = true;
        send();
      }
    });
  }

  // Runs `fn` (which calls commands through the queue) and answers {ok, value, error, stored}:
  // its value or failure, and what the calls it made stored (merge_marks). One at a time: the
  // window's changes run in one line.
  async function stored_by(fn) {
    const own = [];
    marks = own;
    try {
      return { ok: true, value: await fn(), stored: merge_marks(own) };
    } catch (error) {
      return { ok: false, error, stored: merge_marks(own) };
    } finally {
      if (marks === own) marks = null;
    }
  }

  return { queued_invoke, stored_by, running_command: () => running };
}

// One tick of the stall watchdog, every 500 ms: a visible page that did not run for more than
// 2 s (but less than ten minutes, which is a sleeping computer) is reported.
// `tick.reset()` starts the count again from now.
export function make_watchdog({ now, visible, running_command, report_slow }) {
  let last = now();
  function tick() {
    const t = now();
    const gap = t - last - 500;
    if (gap > SLOW_MS && gap < 600000 && visible()) {
      const command = running_command();
      report_slow(`the window did not run for ${Math.round(gap)} ms${command ? ` (while "${command}" ran)` : ''}`);
    }
    last = t;
  }
  tick.reset = () => {
    last = now();
  };
  return tick;
}

// The watchdog's ticks run only while the window is in use: from a `wake()` (a press, a key)
// until 10 s have passed without one and no command runs. A window at rest then runs no timer
// of its own, and a stall nobody was there to meet is not reported.
const AWAKE_MS = 10000;

export function make_stall_watch({ now, visible, running_command, report_slow, set_interval, clear_interval }) {
  const tick = make_watchdog({ now, visible, running_command, report_slow });
  let timer = 0;
  let active = 0;
  function step() {
    tick();
    if (!running_command() && now() - active >= AWAKE_MS) {
      clear_interval(timer);
      timer = 0;
    }
  }
  function wake() {
    active = now();
    if (timer) return;
    tick.reset();
    timer = set_interval(step, 500);
  }
  return { wake, awake: () => timer !== 0 };
}
