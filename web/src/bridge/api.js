// The window's bridge to the backend: the command table over this window's one queue, the
// slow-call notes and the stall watchdog.
import { invoke } from './shell.js';
import { make_api, make_direct } from './command_table.js';
import { make_queue, make_watchdog } from './queue.js';

const now = () => performance.now();

// Sends `note_slow` directly; a note that cannot be written is lost.
export function report_slow(what) {
  direct.noteSlow(what).catch(() => {});
}

const queue = make_queue({ invoke, now, report_slow });
export const queued_invoke = queue.queued_invoke;

export function start_stall_watchdog() {
  const tick = make_watchdog({
    now,
    visible: () => document.visibilityState === 'visible',
    running_command: queue.running_command,
    report_slow,
  });
  setInterval(tick, 500);
}

export const api = make_api(queued_invoke);
export const direct = make_direct(invoke);
