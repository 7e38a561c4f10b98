// The main window's one line of changes. Every change the person makes (a tick, a star, a move,
// an edit, a sort's undo or redo, an undo, a redo) joins it at the moment of its click or key,
// in that order, and runs once everything before it has run, one at a time, so that the
// backend stores what the person did in the order they did it and each change's reply is its
// own. A tick joins waiting: it runs after its short wait, or at once when anything else joins
// behind it (which must not overtake it; a capture waits behind it instead), or when the page
// flushes the line (it is about to end). A tick that has not started may be taken back: nothing
// is sent.

export const TICK_MS = 700;
export const PHONE_TICK_MS = 1300;

// How long a tick waits, from when the page takes its click, for a click whose press the page
// had `late_ms` after the person made it (held behind keys, or taken by a busy page; its release
// is held up alike): the person's wait counts from their click, so a late click does not keep
// the row longer than the wait after it; but the tick shows for half its wait at least, so that
// it is seen and a second click made with the first (held up alike) still takes it back.
export function tick_wait(wait_ms, late_ms = 0) {
  const late = Number.isFinite(late_ms) ? Math.max(0, late_ms) : 0;
  return Math.max(wait_ms / 2, wait_ms - late);
}

const LABEL_TITLE = 40;

// The backend's undo label of completing a task with this title; the title is cut after 40
// characters (code points, as the backend counts them, so that no character is split).
export function complete_label(title) {
  const chars = [...title];
  const short = chars.length > LABEL_TITLE ? `${chars.slice(0, LABEL_TITLE).join('')}...` : title;
  return `Complete "${short}"`;
}

export function make_line({ set_timeout, clear_timeout }) {
  const items = []; // in the order they joined; the first one runs or waits
  let running = null;

  // Runs the first item when it may; the next follows in the turn in which it has ended.
  function pump() {
    if (running) return;
    const head = items[0];
    if (!head?.ready) return;
    running = head;
    head.started = true;
    let done;
    try {
      done = Promise.resolve(head.run());
    } catch (error) {
      done = Promise.reject(error);
    }
    done.then(head.resolve, head.reject).finally(() => {
      items.shift();
      running = null;
      pump();
    });
  }

  function push(item) {
    item.done = new Promise((resolve, reject) => {
      item.resolve = resolve;
      item.reject = reject;
    });
    items.push(item);
    pump();
    return item;
  }

  function make_ready(item) {
    if (item.ready) return;
    clear_timeout(item.timer);
    item.ready = true;
    pump();
  }

  const waiting_ticks = () => items.filter((item) => item.tick && !item.ready);

  return {
    // A change, undo or redo: the ticks still waiting go first, at once. Answers a promise of
    // what `run` answers.
    join(run) {
      for (const item of waiting_ticks()) make_ready(item);
      return push({ run, ready: true }).done;
    },
    // A change that touches no ticked row (a capture): it runs after everything before it, and
    // the ticks waiting keep their wait, so that their rows stay where the person saw them
    // until it is out. Answers a promise of what `run` answers.
    follow(run) {
      return push({ run, ready: true }).done;
    },
    // A tick: runs `run` after `wait_ms`, unless something joins behind it first. Answers the
    // item, for `take_back`.
    wait(run, wait_ms) {
      const item = { run, ready: false, tick: true };
      item.timer = set_timeout(() => make_ready(item), wait_ms);
      push(item).done.catch(() => {});
      return item;
    },
    // Takes back an item that has not started; answers whether it did.
    take_back(item) {
      const at = items.indexOf(item);
      if (at < 0 || item.started) return false;
      clear_timeout(item.timer);
      items.splice(at, 1);
      item.resolve(null);
      pump();
      return true;
    },
    // Sends the waiting ticks at once; answers a promise that settles once everything in the
    // line now has run.
    flush() {
      for (const item of waiting_ticks()) make_ready(item);
      return Promise.allSettled(items.map((item) => item.done));
    },
    idle: () => items.length === 0,
  };
}
