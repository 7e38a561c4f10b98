// A click meant for what stood under a still pointer can land on something that has just
// changed there: the next row slid up into the place of one that left, the editor's check
// cleared as its tick went through. Such a click is not taken for a moment.
import { useRef } from 'preact/hooks';

// Longer than the gap between the two clicks of a double click as people make them, far
// shorter than a look at what changed and a deliberate click.
export const MOMENT_MS = 300;

// Follows `key` (what is shown; null while nothing is) and answers `lately()`: whether it
// changed less than a moment ago, not counting the first thing shown nor the change that a
// click announced with `mine()` (the click's own result).
export function use_changed_lately(key) {
  const seen = useRef(null);
  if (!seen.current) {
    const s = { key, time: -Infinity, mine: false };
    s.lately = () => performance.now() - s.time < MOMENT_MS;
    s.announce = () => (s.mine = true);
    seen.current = s;
  }
  const s = seen.current;
  if (s.key !== key) {
    if (s.key !== null && !s.mine) s.time = performance.now();
    s.key = key;
    s.mine = false;
  }
  return { lately: s.lately, mine: s.announce };
}
