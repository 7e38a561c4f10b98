// Whether a task shows ticked (its completion waiting out its short wait or on its way),
// followed in the window's ticks (lib/ticks.js) so that a tick draws that task alone.
import { useEffect, useState } from 'preact/hooks';

export function use_ticking(ticks, id) {
  const [ticking, set_ticking] = useState(() => !!ticks?.has(id));
  useEffect(() => {
    if (!ticks) return undefined;
    set_ticking(ticks.has(id));
    return ticks.follow(id, set_ticking);
  }, [ticks, id]);
  return ticking;
}
