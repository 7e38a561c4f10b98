// The page's answer to the shell's question whether it has had the latest press in the window.
// WebKit sends pointer and key events to the page through queues of their own: a click that
// waits behind a pointer move the page is slow to take would let the keys typed after it reach
// the page first (into the field it was leaving, or none). So after a press the shell holds the
// keys until the page says it has had as many presses as the shell gave it since the page
// loaded. A press the page never sees as one (as on some mouse buttons) is counted as had after
// BOUND_MS, so that one such press delays the keys once, not every time after.
export const BOUND_MS = 800;

export function make_press_seen({ set_timeout = setTimeout, clear_timeout = clearTimeout } = {}) {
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
        presses = Math.max(presses, n);
        resolve(true);
      };
      const check = () => presses >= n && done();
      const timer = set_timeout(done, BOUND_MS);
      waiting.add(check);
    });
  return { pressed, seen };
}

// A real press reaches the page as a mousedown, before any handler of the page's own.
if (globalThis.window?.addEventListener) {
  const { pressed, seen } = make_press_seen();
  window.addEventListener('mousedown', (event) => event.isTrusted && pressed(), true);
  window.__brindoPressSeen = seen;
}
