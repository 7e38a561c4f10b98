// While a task is dragged near the top or bottom edge of the scrolled area, the area scrolls
// (faster nearer the edge), so that a row far away in a long list can be reached.
import { useEffect } from 'preact/hooks';
import { drag_state } from '../../lib/drag_state.js';

const EDGE = 48; // px from the edge where scrolling starts
const MAX_STEP = 24; // px a frame at the edge itself
const STALE_MS = 1000; // without a drag over event for this long, the scrolling stops

// The scroll step for a pointer at `y` in an area from `top` to `bottom`: negative upwards.
export function edge_step(y, top, bottom) {
  if (y < top + EDGE) return -Math.ceil((MAX_STEP * Math.min(EDGE, top + EDGE - y)) / EDGE);
  if (y > bottom - EDGE) return Math.ceil((MAX_STEP * Math.min(EDGE, y - (bottom - EDGE))) / EDGE);
  return 0;
}

export function use_drag_scroll(scroller) {
  useEffect(() => {
    let step = 0;
    let frame = 0;
    let heard = 0;
    const run = () => {
      frame = 0;
      const area = scroller();
      if (!step || !area || !drag_state.taskId || performance.now() - heard > STALE_MS) return;
      area.scrollTop += step;
      frame = requestAnimationFrame(run);
    };
    const over = (event) => {
      const area = scroller();
      if (!area || !drag_state.taskId) return;
      heard = performance.now();
      const box = area.getBoundingClientRect();
      step =
        event.clientX >= box.left && event.clientX <= box.right ? edge_step(event.clientY, box.top, box.bottom) : 0;
      if (step && !frame) frame = requestAnimationFrame(run);
    };
    const stop = () => {
      step = 0;
    };
    document.addEventListener('dragover', over, true);
    document.addEventListener('dragend', stop, true);
    document.addEventListener('drop', stop, true);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('dragover', over, true);
      document.removeEventListener('dragend', stop, true);
      document.removeEventListener('drop', stop, true);
    };
    // the scroller is found anew at every event
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
