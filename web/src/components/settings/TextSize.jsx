// The text size: the main window's state with its keys, and the three buttons of the menu.
import { useState } from 'preact/hooks';
import { apply_text_scale, read_text_scale, step_text_scale, TEXT_SCALES, write_pref } from '../../lib/prefs.js';

export function use_text_size() {
  const [scale, set_scale] = useState(read_text_scale);
  const change = (step) =>
    set_scale((current) => {
      const next = step_text_scale(current, step);
      apply_text_scale(next);
      write_pref('brindo.textScale', String(next));
      return next;
    });
  return { scale, change };
}

export function TextSizeControl({ scale, change }) {
  return (
    <span class="text-size" title="Text size (Ctrl+plus / Ctrl+minus)">
      <button aria-label="Smaller text" disabled={scale <= TEXT_SCALES[0]} onClick={() => change(-1)}>
        A-
      </button>
      <button class="pct" title="Back to normal" onClick={() => change(0)}>
        {Math.round(scale * 100)}%
      </button>
      <button
        aria-label="Bigger text"
        disabled={scale >= TEXT_SCALES[TEXT_SCALES.length - 1]}
        onClick={() => change(1)}
      >
        A+
      </button>
    </span>
  );
}
