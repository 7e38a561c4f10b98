// The editor sheet's pull-down: a quick downward pull on its body, scrolled to the top, closes it.
import { useRef } from 'preact/hooks';
import { pull_down_end, pull_down_move, pull_down_start } from '../../lib/gestures.js';

// Handlers and the ref for the sheet's scrolling body.
export function use_pull_to_close(close) {
  const body = useRef(null);
  const gesture = useRef(null);
  return {
    ref: body,
    onTouchStart: (event) => {
      gesture.current = pull_down_start(event, body.current);
    },
    onTouchMove: () => {
      gesture.current = pull_down_move(gesture.current);
    },
    onTouchEnd: (event) => {
      const pulled = pull_down_end(gesture.current, event);
      gesture.current = null;
      if (pulled) close();
    },
    onTouchCancel: () => {
      gesture.current = null;
    },
  };
}
