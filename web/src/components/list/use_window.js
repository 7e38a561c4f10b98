// A windowed list on @tanstack/virtual-core: of a long list only the items in and near the
// scrolled area are in the document, each measured as it is drawn (rows differ in height); a
// short one is drawn whole.
// The list scrolls with the main area around it, so its items start `margin` pixels into that
// area's content; items that must stay drawn (the focused one, the dragged one) are `pinned`.
import {
  defaultRangeExtractor,
  elementScroll,
  measureElement,
  observeElementOffset,
  observeElementRect,
  Virtualizer,
} from '@tanstack/virtual-core';
import { useLayoutEffect, useReducer, useRef } from 'preact/hooks';

const OVERSCAN = 8;
// A list of up to this many items is drawn whole (still measured and placed as a window);
// only a longer one is cut to the scrolled area. Drawing a whole list of 150-200 rows took a
// view switch about 50-90 ms more than drawing the rows in view.
const WHOLE = 50;

// `items[i].key` names an item across reads; `estimate(item)` is its height until it is drawn
// and `measured(item, size)` hears every measured height; `scroller()` is the scrolling
// element, `list` a ref of the list's own element; `pinned()` the indexes always drawn.
export function use_window({ items, estimate, measured, scroller, list, pinned }) {
  const [, redraw] = useReducer((n) => n + 1, 0);
  const latest = useRef(null);
  latest.current = { items, estimate, pinned };
  const margin = useRef(0);
  const options = {
    count: items.length,
    getScrollElement: scroller,
    estimateSize: (i) => latest.current.estimate(latest.current.items[i]),
    getItemKey: (i) => latest.current.items[i]?.key ?? i,
    overscan: items.length <= WHOLE ? items.length : OVERSCAN,
    scrollMargin: margin.current,
    initialRect: { width: 0, height: globalThis.innerHeight ?? 800 },
    rangeExtractor: (range) => {
      const indexes = new Set(defaultRangeExtractor(range));
      for (const i of latest.current.pinned()) if (i >= 0 && i < range.count) indexes.add(i);
      return [...indexes].sort((a, b) => a - b);
    },
    observeElementOffset,
    observeElementRect,
    scrollToFn: elementScroll,
    measureElement: (element, entry, instance) => {
      const size = measureElement(element, entry, instance);
      measured(latest.current.items[instance.indexFromElement(element)], size);
      return size;
    },
    onChange: () => redraw(),
  };
  const made = useRef(null);
  if (!made.current) made.current = new Virtualizer(options);
  const v = made.current;
  v.setOptions(options);

  useLayoutEffect(() => v._didMount(), [v]);
  useLayoutEffect(() => {
    v._willUpdate();
    // Where the list starts in the scrolled content moves with what stands above it (the
    // header, a help card, the capture box).
    const area = scroller();
    const box = list.current;
    if (!area || !box) return;
    const at = Math.round(box.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop);
    if (at !== margin.current) {
      margin.current = at;
      v.setOptions({ ...v.options, scrollMargin: at });
      redraw();
    }
  });
  return v;
}
