// The page's answer to the shell's question whether it has had the latest pointer press or
// release in the window. WebKit sends pointer and key events to the page through queues of their
// own: a click that waits behind a pointer move the page is slow to take would let the keys
// typed after it reach the page first (into the field it was leaving, or none). So after a press
// or a release the shell holds the keys until the page says it has had as many of them as the
// shell gave it since the page loaded, or BOUND_MS has passed (a page that never sees one). The
// bound is long, and the count is not moved on at it: on a busy machine a press waits in WebKit
// behind a pointer move until the page has drawn its next frame, which has taken 9 s on two
// cores kept busy; it counts when it comes, so that the next click is waited for in turn.
export const BOUND_MS = 10000;

export function make_pointer_seen({ set_timeout = setTimeout, clear_timeout = clearTimeout } = {}) {
  let presses = 0;
  const waiting = new Set();
  const pressed = () => {
    presses += 1;
    for (const wake of waiting) wake();
  };
  // Resolves (true) once the page has had `n` presses, or after BOUND_MS.
  const seen = (n) =>
    new Promise((resolve) => {
      if (presses >= n) return resolve(true);
      const done = () => {
        clear_timeout(timer);
        waiting.delete(check);
        resolve(true);
      };
      const check = () => presses >= n && done();
      const timer = set_timeout(done, BOUND_MS);
      waiting.add(check);
    });
  return { pressed, seen };
}

// A real press reaches the page as a mousedown, a release as a mouseup, before any handler of
// the page's own.
if (globalThis.window?.addEventListener) {
  const { pressed, seen } = make_pointer_seen();
  for (const type of ['mousedown', 'mouseup']) {
    window.addEventListener(type, (event) => event.isTrusted && pressed(), true);
  }
  window.__brindoPointerSeen = seen;
}
