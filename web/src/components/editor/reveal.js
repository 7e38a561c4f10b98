// Scrolling a just opened editor into view: the whole of it, or when it is taller than the
// scrolled area, its top (the title) at the area's top. An editor opened on one of the last rows
// of a long list is measured (and the list around it grows to hold it) a frame or two after it
// is drawn; it grows again as its steps and choices arrive, and rows above it measured late move
// it down, later on a slow machine. So its place in the list is looked at every frame, and each
// move or growth brings it into view again, until it has kept its place for a moment or the
// person scrolls, clicks or types.
const EDGE = 8;
const QUIET_MS = 1200;
const WATCH_MAX_MS = 6000;
const OWN_INPUT = ['wheel', 'touchstart', 'pointerdown', 'keydown'];

// How far the area must scroll for `box` to show, given the area's box: 0 when it shows.
export function reveal_shift(box, area) {
  const room = area.bottom - area.top - 2 * EDGE;
  if (box.bottom - box.top > room || box.top < area.top + EDGE) return box.top - (area.top + EDGE);
  if (box.bottom > area.bottom - EDGE) return box.bottom - (area.bottom - EDGE);
  return 0;
}

export function keep_in_view(el) {
  const area = el.closest('.main');
  if (!area) return;
  const started = performance.now();
  let still_since = started;
  let place = '';
  let top = -1;
  let frame = 0;
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const type of OWN_INPUT) window.removeEventListener(type, stop, true);
  };
  const look = (now) => {
    if (!el.isConnected) return stop();
    // Where the editor stands in the list, not on the screen: the area's own scrolling moves
    // neither.
    const box = el.getBoundingClientRect();
    const here = `${Math.round(box.top + area.scrollTop)}:${Math.round(box.height)}`;
    const moved = here !== place;
    // A scroll that has come to rest short of the editor (the list had not yet grown to let it
    // go further) is taken up again.
    const resting = area.scrollTop === top;
    top = area.scrollTop;
    if (moved) {
      place = here;
      still_since = now;
    }
    const shift = reveal_shift(box, area.getBoundingClientRect());
    const shown = Math.abs(shift) < 1;
    if (!shown && (moved || resting)) {
      area.scrollTo({ top: area.scrollTop + shift, behavior: moved ? 'smooth' : 'instant' });
    }
    if ((shown && now - still_since > QUIET_MS) || now - started > WATCH_MAX_MS) return stop();
    frame = requestAnimationFrame(look);
  };
  frame = requestAnimationFrame(look);
  for (const type of OWN_INPUT) window.addEventListener(type, stop, { capture: true, passive: true });
}
