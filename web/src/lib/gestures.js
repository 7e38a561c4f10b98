// The phone's touch gestures as plain decisions: a horizontal swipe on a row, the swipe from the
// left edge that goes Home, and the pull-down that closes a sheet or goes Home.
import { drag_state } from './drag_state.js';

export const EDGE = 24;
export const SWIPE_LEFT = -90;
export const SWIPE_RIGHT = 80;

// The swipe's next state after a move of (dx, dy) from its start: "swipe", "drop" or "wait".
export function swipe_step(dx, dy) {
  if (Math.abs(dx) > 12 && Math.abs(dx) > 1.5 * Math.abs(dy)) return 'swipe';
  if (Math.abs(dy) > 12) return 'drop';
  return 'wait';
}

// The row's offset: none toward a side without an action.
export function swipe_offset(dx, has_left, has_right) {
  if ((dx < 0 && !has_left) || (dx > 0 && !has_right)) return 0;
  return dx;
}

// Which action the finished swipe runs: "left", "right" or null.
export function swipe_action(offset) {
  if (offset <= SWIPE_LEFT) return 'left';
  if (offset >= SWIPE_RIGHT) return 'right';
  return null;
}

export const swipe_past = (offset) => swipe_action(offset) !== null;

// The swipe from the left edge that goes Home.
export function is_edge_swipe(start, end) {
  return start.x < EDGE && end.x - start.x > 80 && Math.abs(end.y - start.y) < 60;
}

const BLOCKING = '.menu, .popover, .menu-back, .icon-menu';

// A pull-down gesture, or null when this touch cannot start one.
export function pull_down_start(event, scroller) {
  if (!event.touches || event.touches.length !== 1 || !scroller || scroller.scrollTop > 0) return null;
  const target = event.target;
  const focused = document.activeElement;
  if (focused && focused !== document.body && focused.contains(target)) return null;
  const area = target.closest?.('textarea');
  if (area && area.scrollTop > 0) return null;
  if (target.closest?.(BLOCKING)) return null;
  const touch = event.touches[0];
  return { x: touch.clientX, y: touch.clientY, at: Date.now() };
}

// A task or step drag ends the gesture.
export function pull_down_move(gesture) {
  if (!gesture) return null;
  if (drag_state.taskId || document.body.classList.contains('dragging-step')) return null;
  return gesture;
}

export function pull_down_end(gesture, event) {
  if (!gesture) return false;
  const touch = event.changedTouches?.[0];
  if (!touch) return false;
  return touch.clientY - gesture.y > 90 && Math.abs(touch.clientX - gesture.x) < 50 && Date.now() - gesture.at < 700;
}
