// Moving Home cards with the pointer while editing: a press starts tracking, a move of 6 px
// starts the drag, the card under the pointer gives way, and the release sends the new order.
import { useRef, useState } from 'preact/hooks';
import { arrange_label, move_card, same_cards } from '../../lib/home_cards.js';

const START_PX = 6;

// The key of the card whose box holds the point (edges included), or null.
function card_at(grid, x, y) {
  for (const card of grid?.querySelectorAll('.home-card') || []) {
    const box = card.getBoundingClientRect();
    if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) return card.dataset.key;
  }
  return null;
}

export function use_card_drag({ grid, stored, editing, onArrange }) {
  const [preview, set_preview] = useState(null);
  const [dragged, set_dragged] = useState(null);
  const latest = useRef(null);
  latest.current = { stored, onArrange };

  const press = (event, key) => {
    if (!editing) return;
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    if (event.target.closest?.('.home-x')) return;
    event.preventDefault();
    let order = [...latest.current.stored];
    let started = false;
    const from = { x: event.clientX, y: event.clientY };

    const move = (e) => {
      if (!started) {
        if (Math.abs(e.clientX - from.x) < START_PX && Math.abs(e.clientY - from.y) < START_PX) return;
        started = true;
        set_dragged(key);
        set_preview(order);
      }
      const hovered = card_at(grid.current, e.clientX, e.clientY);
      if (hovered && hovered !== key && order.includes(hovered)) {
        order = move_card(order, key, hovered);
        set_preview(order);
      }
    };
    const end = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
      set_preview(null);
      set_dragged(null);
      if (started && !same_cards(order, latest.current.stored)) latest.current.onArrange(order, arrange_label);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
  };

  return { press, preview, dragged };
}
