// The sort button of a list's header, its reverse button and its menu; and `use_sort`, a
// list's sort as the window holds it.
import { useEffect, useRef, useState } from 'preact/hooks';
import { SORT_KEYS, sort_names } from '../lib/sort.js';
import { use_keep_inside } from './editor/popover.js';
import { use_outside_press } from './outside_press.js';

// `sorts`: the window's sorts (`of(list)`, `change(list, sort)`, `subscribe`). Answers the
// list's sort, followed through every change, and the function that changes it.
export function use_sort(sorts, list) {
  const [sort, set_sort] = useState(() => sorts.of(list));
  useEffect(() => {
    const follow = () => set_sort(sorts.of(list));
    follow();
    return sorts.subscribe(follow);
  }, [sorts, list]);
  return [sort, (next) => sorts.change(list, next)];
}

export function SortControl({ sort, onChange, options = SORT_KEYS, fixed, small }) {
  const [open, set_open] = useState(false);
  const box = useRef(null);
  const menu = useRef(null);
  use_keep_inside(menu, [open]);
  // A press outside closes it and does nothing else, as with every menu (outside_press.js).
  use_outside_press(open, box, () => set_open(false));
  useEffect(() => {
    if (!open) return undefined;
    const escape = (event) => {
      if (event.key === 'Escape') set_open(false);
    };
    document.addEventListener('keydown', escape);
    return () => document.removeEventListener('keydown', escape);
  }, [open]);
  const mine = sort.by === 'mine';
  const name = (key) => (key === 'mine' ? fixed || 'My order (drag)' : sort_names[key]);
  return (
    <div class={`sort-ctl${small ? ' small' : ''}`} ref={box}>
      <button class={`sort-btn${mine ? '' : ' on'}`} title="Sort this list" onClick={() => set_open(!open)}>
        {mine ? 'Sort' : `Sort: ${sort_names[sort.by]}`} ▾
      </button>
      {!mine && (
        <button
          class={`sort-rev${sort.rev ? ' on' : ''}`}
          aria-label="Reverse the order"
          title={sort.rev ? 'Reversed: click for the usual order' : 'Reverse the order'}
          onClick={() => onChange({ by: sort.by, rev: !sort.rev })}
        >
          ⇅
        </button>
      )}
      {open && (
        <div class="sort-menu" role="menu" ref={menu}>
          {options.map((key) => (
            <button
              key={key}
              class={key === sort.by ? 'on' : ''}
              role="menuitem"
              onClick={() => {
                set_open(false);
                onChange({ by: key, rev: false });
              }}
            >
              {key === sort.by ? '✓ ' : ''}
              {name(key)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
