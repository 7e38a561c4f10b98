// The window's bridge to the backend: the command table over this window's one queue, the
// slow-call notes and the stall watchdog.
import { invoke, invoke_marked } from './shell.js';
import { make_api, make_direct } from './command_table.js';
import { make_queue, make_stall_watch } from './queue.js';

const now = () => performance.now();

// Sends `note_slow` directly; a note that cannot be written is lost.
export function report_slow(what) {
  direct.noteSlow(what).catch(() => {});
}

const queue = make_queue({ invoke, invoke_marked, now, report_slow });
export const queued_invoke = queue.queued_invoke;
export const stored_by = queue.stored_by;

// Watches for stalls while the window is in use (make_stall_watch): woken by a press, a key or
// the wheel, and kept awake while a command runs.
export function start_stall_watchdog() {
  const watch = make_stall_watch({
    now,
    visible: () => document.visibilityState === 'visible',
    running_command: queue.running_command,
    report_slow,
    set_interval: (f, ms) => setInterval(f, ms),
    clear_interval: (id) => clearInterval(id),
  });
  for (const type of ['pointerdown', 'keydown', 'wheel']) {
    window.addEventListener(type, watch.wake, { capture: true, passive: true });
  }
  watch.wake();
}

export const api = make_api(queued_invoke);
export const direct = make_direct(invoke);
