// When the person made a pointer press. The shell tells the page just before it gives a press
// (`window.__brindoPressMade(t)`, t in milliseconds since the epoch): a press held behind keys
// typed before it, or one a busy page takes late, reaches the page's handlers long after it was
// made, and its event's time stamp may tell when the page got it. What a press does to a list
// (the row it ticks) is judged by what the list showed when the person pressed.

// A told time this much before the press's own time stamp is not its own.
export const MOST_AGE_MS = 60000;
// The press comes right after its telling: a telling this much older (its press never came, or
// came first) is no press's.
export const TOLD_FOR_MS = 1000;

// `now`: the page's clock; `wall`: the wall clock in milliseconds since the epoch.
export function make_press_made({ now = () => performance.now(), wall = () => Date.now() } = {}) {
  let told = null; // the next press's time on the page's clock, until a press takes it
  let told_at = 0; // when it was told
  return {
    // The shell is about to give a press made at `epoch`. Both clocks are read here, so only
    // the moment between the shell's telling and this call is measured by the wall clock.
    made(epoch) {
      told_at = now();
      told = Number.isFinite(epoch) ? told_at - Math.max(0, wall() - epoch) : null;
    },
    // A press has come with the time stamp `stamp` (the page's clock): answers when it was made,
    // and whether the shell told it.
    taken(stamp) {
      const at = told;
      told = null;
      if (at === null || now() - told_at >= TOLD_FOR_MS || stamp - at >= MOST_AGE_MS) return { at: stamp, told: false };
      return { at: Math.min(at, stamp), told: true };
    },
    pressed(stamp) {
      return this.taken(stamp).at;
    },
  };
}

const press_made = make_press_made();
export const press_taken = press_made.taken;
if (globalThis.window) window.__brindoPressMade = press_made.made;
