// Scrolling a just opened editor into view: the whole of it, or when it is taller than the
// scrolled area, its top (the title) at the area's top. An editor opened on one of the last rows
// of a long list is measured (and the list around it grows to hold it) a frame or two after it
// is drawn, and it grows again as its steps and choices arrive: each growth in its first moments
// brings it into view again.
const EDGE = 8;
const WATCH_MS = 1200;

// How far the area must scroll for `box` to show, given the area's box: 0 when it shows.
export function reveal_shift(box, area) {
  const room = area.bottom - area.top - 2 * EDGE;
  if (box.bottom - box.top > room || box.top < area.top + EDGE) return box.top - (area.top + EDGE);
  if (box.bottom > area.bottom - EDGE) return box.bottom - (area.bottom - EDGE);
  return 0;
}

function reveal(el) {
  const area = el.closest('.main');
  if (!area || !el.isConnected) return;
  const shift = reveal_shift(el.getBoundingClientRect(), area.getBoundingClientRect());
  if (Math.abs(shift) >= 1) area.scrollTo({ top: area.scrollTop + shift, behavior: 'smooth' });
}

export function keep_in_view(el) {
  let frame = requestAnimationFrame(() => reveal(el));
  if (typeof ResizeObserver === 'undefined') return;
  const sizes = new ResizeObserver(() => {
    cancelAnimationFrame(frame);
    frame = requestAnimationFrame(() => reveal(el));
  });
  sizes.observe(el);
  setTimeout(() => sizes.disconnect(), WATCH_MS);
}
