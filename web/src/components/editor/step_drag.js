// Moving a step with the pointer: a mouse drag starts after 8 px of movement, a touch or pen
// drag after a 350 ms hold; during the drag the rows follow the pointer and the nearest
// scrolling container scrolls near its edges. The listeners live on the window.
import { move_to_place, scroll_step, target_place } from '../../lib/steps.js';

const MOVE_PX = 8;
const HOLD_MS = 350;

// The nearest ancestor that scrolls vertically and has more content than room.
export function scroll_parent(el) {
  for (let node = el?.parentElement; node; node = node.parentElement) {
    const overflow = getComputedStyle(node).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return document.scrollingElement || document.documentElement;
}

// `host` gives the open step ids in shown order (`open_ids()`), redraws (`redraw()`) and
// commits an order (`commit(ids)`). Returns the row's pointer-down handler and the drag record
// ({id, order}) while a drag is on.
export function make_step_drag(host) {
  const drag = { on: null, ended: 0, touch: false };

  function start(step_id, row, y, touch) {
    document.activeElement?.blur?.();
    window.getSelection?.()?.removeAllRanges();
    drag.touch = touch;
    const card = row.closest('.steps-card');
    const on = { id: step_id, order: host.open_ids(), card, y, frame: 0 };
    drag.on = on;
    document.body.classList.add('dragging-step');

    const place = () => {
      const others = [...card.querySelectorAll('.step[data-step]')].filter((el) => el.dataset.step !== step_id);
      const middles = others.map((el) => {
        const box = el.getBoundingClientRect();
        return box.top + box.height / 2;
      });
      const at = target_place(middles, on.y);
      if (on.order.indexOf(step_id) !== at) {
        on.order = move_to_place(on.order, step_id, at);
        host.redraw();
      }
    };
    const scroll = () => {
      const box = scroll_parent(card);
      const is_doc = box === document.scrollingElement || box === document.documentElement;
      const rect = is_doc ? { top: 0, bottom: window.innerHeight } : box.getBoundingClientRect();
      const step = scroll_step(on.y, Math.max(rect.top, 0), Math.min(rect.bottom, window.innerHeight));
      if (step !== 0) {
        const before = box.scrollTop;
        box.scrollTop += step;
        if (box.scrollTop !== before) place();
      }
      on.frame = requestAnimationFrame(scroll);
    };
    const move = (event) => {
      on.y = event.clientY;
      place();
    };
    const no_scroll = (event) => event.preventDefault();
    const end = () => {
      cancelAnimationFrame(on.frame);
      drag.ended = Date.now();
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
      window.removeEventListener('touchmove', no_scroll);
      document.body.classList.remove('dragging-step');
      drag.on = null;
      host.redraw();
      host.commit(on.order);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
    window.addEventListener('touchmove', no_scroll, { passive: false });
    on.frame = requestAnimationFrame(scroll);
    host.redraw();
  }

  // A press on an open step's row, outside its buttons, may become a drag.
  function pointer_down(event, step_id) {
    if (drag.on || host.open_ids().length < 2) return;
    if (event.target.closest('button')) return;
    const mouse = event.pointerType === 'mouse';
    if (mouse && event.button !== 0) return;
    if (!mouse && event.target.closest('textarea')) return;
    const row = event.currentTarget;
    const x0 = event.clientX;
    const y0 = event.clientY;
    let timer = 0;
    const stop = () => {
      clearTimeout(timer);
      window.removeEventListener('pointermove', watch);
      window.removeEventListener('pointerup', stop);
      window.removeEventListener('pointercancel', stop);
    };
    const watch = (e) => {
      const far = Math.abs(e.clientX - x0) >= MOVE_PX || Math.abs(e.clientY - y0) >= MOVE_PX;
      if (!far) return;
      stop();
      if (mouse) start(step_id, row, e.clientY, false);
    };
    window.addEventListener('pointermove', watch);
    window.addEventListener('pointerup', stop);
    window.addEventListener('pointercancel', stop);
    if (!mouse) {
      timer = setTimeout(() => {
        stop();
        start(step_id, row, y0, true);
      }, HOLD_MS);
    }
  }

  // A click on a step's text right after a drag (or the one after a touch drag) is no edit.
  function swallow_click() {
    if (drag.touch) {
      drag.touch = false;
      return true;
    }
    return Date.now() - drag.ended < 400;
  }

  return { pointer_down, swallow_click, current: () => drag.on };
}
