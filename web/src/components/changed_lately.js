// A click meant for what stood under a still pointer can land on something that has just
// changed there: the next row slid up into the place of one that left, the editor's check
// cleared as its tick went through. Such a click is not taken for a moment.
import { useRef } from 'preact/hooks';

// Longer than the gap between the two clicks of a double click as people make them, far
// shorter than a look at what changed and a deliberate click.
export const MOMENT_MS = 300;

// A moment that starts when a change is first painted: a busy or slowed page paints what it
// changed later than it made the change, and the person sees it only then. Until that frame the
// moment has not begun, and it counts as going on.
export function moment_from_paint() {
  const moment = { at: null };
  const painted = () => (moment.at = performance.now());
  if (globalThis.requestAnimationFrame) requestAnimationFrame(painted);
  else painted();
  return moment;
}

export const within_moment = (moment) =>
  moment !== null && (moment.at === null || performance.now() - moment.at < MOMENT_MS);

// Follows `key` (what is shown; null while nothing is) and answers `lately()`: whether it
// changed less than a moment ago, not counting the first thing shown nor the change that a
// click announced with `mine()` (the click's own result).
export function use_changed_lately(key) {
  const seen = useRef(null);
  if (!seen.current) {
    const s = { key, moment: null, mine: false };
    s.lately = () => within_moment(s.moment);
    s.announce = () => (s.mine = true);
    seen.current = s;
  }
  const s = seen.current;
  if (s.key !== key) {
    if (s.key !== null && !s.mine) s.moment = moment_from_paint();
    s.key = key;
    s.mine = false;
  }
  return { lately: s.lately, mine: s.announce };
}
