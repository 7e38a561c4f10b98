// Phone only: rows that answer to horizontal swipes. A swipe left past 90 px runs the left action
// (delete), one right past 80 px the right action; the click the browser sends after a swipe is
// swallowed.
import { useRef, useState } from 'preact/hooks';
import { EDGE, swipe_action, swipe_offset, swipe_past, swipe_step } from '../../lib/gestures.js';
import { is_phone } from '../../lib/phone.js';

export function use_swipe(left, right) {
  const [offset, set_offset] = useState(0);
  const g = useRef({ start: null, swiping: false, offset: 0, swallow: false });
  if (!is_phone) return { offset: 0, handlers: {} };
  const reset = () => {
    g.current.start = null;
    g.current.swiping = false;
    g.current.offset = 0;
    set_offset(0);
  };
  const handlers = {
    onTouchStart: (event) => {
      const touch = event.touches[0];
      if (touch.clientX < EDGE) return;
      g.current = { start: { x: touch.clientX, y: touch.clientY }, swiping: false, offset: 0, swallow: false };
    },
    onTouchMove: (event) => {
      const s = g.current;
      if (!s.start) return;
      const touch = event.touches[0];
      const dx = touch.clientX - s.start.x;
      const dy = touch.clientY - s.start.y;
      if (!s.swiping) {
        const step = swipe_step(dx, dy);
        if (step === 'drop') s.start = null;
        if (step !== 'swipe') return;
        s.swiping = true;
      }
      s.offset = swipe_offset(dx, !!left, !!right);
      set_offset(s.offset);
    },
    onTouchEnd: () => {
      const s = g.current;
      if (!s.swiping) {
        s.start = null;
        return;
      }
      const action = swipe_action(s.offset);
      reset();
      g.current.swallow = true;
      if (action === 'left') left?.();
      else if (action === 'right') right?.();
    },
    onTouchCancel: reset,
    onClickCapture: (event) => {
      if (!g.current.swallow) return;
      g.current.swallow = false;
      event.stopPropagation();
      event.preventDefault();
    },
  };
  return { offset, handlers };
}

export function SwipeBack({ offset, rightLabel }) {
  if (!offset) return null;
  const side = offset < 0 ? 'del' : 'today';
  return (
    <div class={`swipe-back ${side}${swipe_past(offset) ? ' past' : ''}`} aria-hidden="true">
      <span>{offset > 0 ? rightLabel : ''}</span>
      <span>{offset < 0 ? 'Delete' : ''}</span>
    </div>
  );
}

// A sidebar entry or project row that a left swipe deletes.
export function SwipeBox({ onDelete, children }) {
  const { offset, handlers } = use_swipe(onDelete, null);
  if (!is_phone) return children;
  return (
    <div class="swipe-box" {...handlers}>
      <SwipeBack offset={offset} />
      <div class="swipe-front" style={offset ? { transform: `translateX(${offset}px)` } : undefined}>
        {children}
      </div>
    </div>
  );
}
