// The backend's events by name: the one list the page listens and emits by.
// src/commands/page_events.h lists the same names for the C++ side, and
// tests/web/unit/events.test.mjs holds the two equal.
export const events = Object.freeze({
  synced: 'synced',
  open_task: 'open-task',
  capture_open: 'capture-open',
  captured: 'captured',
  mstodo_progress: 'mstodo-progress',
  shared_ready: 'shared-ready',
});
