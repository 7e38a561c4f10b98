// A click meant for what stood under a still pointer can land on something that has just
// changed there: the next row slid up into the place of one that left, the editor's check
// cleared as its tick went through. Such a click is not taken for a moment.
import { useRef } from 'preact/hooks';
import { press_taken } from '../bridge/press_made.js';

// Longer than the gap between the two clicks of a double click as people make them, far
// shorter than a look at what changed and a deliberate click.
export const MOMENT_MS = 300;

// A moment that starts when a change is first painted: a busy or slowed page paints what it
// changed later than it made the change, and the person sees it only then. The frame that shows
// it is noted once its paint is done (a message posted from its animation frame runs after it).
// Until then the moment has not begun, and it counts as going on. `then(moment)` runs once it
// is noted.
export function moment_from_paint(then = () => {}) {
  const moment = { at: null };
  const painted = () => {
    moment.at = performance.now();
    then(moment);
  };
  if (!globalThis.requestAnimationFrame) painted();
  else if (!globalThis.MessageChannel) requestAnimationFrame(painted);
  else {
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = painted;
      channel.port2.postMessage(null);
    });
  }
  return moment;
}

// Whether a press at `at` (the event's own time stamp, on the page's clock: a loaded page runs
// its handler later than the press) fell within the moment. A press before the frame showed
// the change was not meant for it either.
export const within_moment = (moment, at = performance.now()) =>
  moment !== null && (moment.at === null || at - moment.at < MOMENT_MS);

// The last pointer press: when the person made it (as the shell tells it, else its event's time
// stamp), where, its event's own time stamp (the page's clock when it came), and how long after
// it was made the page had it, as far as the shell told (else 0).
let pressed = null;
if (typeof document !== 'undefined') {
  document.addEventListener(
    'pointerdown',
    (event) => {
      const stamp = event.timeStamp;
      const { at, told } = press_taken(stamp);
      const late = told ? Math.max(0, performance.now() - at) : 0;
      pressed = { at, x: event.clientX, y: event.clientY, stamp, late };
    },
    { capture: true, passive: true },
  );
}

// The press that began the click `event`: { at, x, y, late }, `at` when the person made it,
// `late` how long after that the page had it; null for a click no pointer press began (a key's
// click, a click made by the page).
export function press_of(event) {
  const stamp = event?.timeStamp ?? performance.now();
  if (!(event?.detail > 0) || pressed === null || pressed.stamp > stamp || stamp - pressed.stamp >= 2000) return null;
  return { at: pressed.at, x: pressed.x, y: pressed.y, late: pressed.late };
}

// When the press of the click `event` happened: the pointer's press that began it, else the
// click's own time.
export const press_time = (event) => press_of(event)?.at ?? event?.timeStamp ?? performance.now();

// Follows `key` (what is shown; null while nothing is) and answers `lately(event)`: whether it
// changed less than a moment before the press of the click `event`, not counting the first
// thing shown nor the change that a click announced with `mine()` (the click's own result).
export function use_changed_lately(key) {
  const seen = useRef(null);
  if (!seen.current) {
    const s = { key, moment: null, mine: false };
    s.lately = (event) => within_moment(s.moment, press_time(event));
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
