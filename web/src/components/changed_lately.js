// A click meant for what stood under a still pointer can land on something that has just
// changed there: the next row slid up into the place of one that left, the editor's check
// cleared as its tick went through. Such a click is not taken for a moment.
import { useRef } from 'preact/hooks';

// Longer than the gap between the two clicks of a double click as people make them, far
// shorter than a look at what changed and a deliberate click.
export const MOMENT_MS = 300;

// A moment that starts when a change is first painted: a busy or slowed page paints what it
// changed later than it made the change, and the person sees it only then. The frame that shows
// it is noted once its paint is done (a message posted from its animation frame runs after it).
// Until then the moment has not begun, and it counts as going on. `then` runs once it is noted.
export function moment_from_paint(then = () => {}) {
  const moment = { at: null };
  const painted = () => {
    moment.at = performance.now();
    then();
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

// When the press of the click `event` happened: the pointer's press that began it, else the
// click's own time (a key's click, a click made by the page).
let pressed = null; // the time of the last pointer press
if (typeof document !== 'undefined') {
  document.addEventListener('pointerdown', (event) => (pressed = event.timeStamp), { capture: true, passive: true });
}
export function press_time(event) {
  const at = event?.timeStamp ?? performance.now();
  return event?.detail > 0 && pressed !== null && pressed <= at && at - pressed < 2000 ? pressed : at;
}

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
