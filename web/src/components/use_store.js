// A component's view of the window's store: the members it names, drawn again only when one of
// them changes.
import { useEffect, useState } from 'preact/hooks';

const pick = (state, keys) => Object.fromEntries(keys.map((key) => [key, state[key]]));
const same = (a, b, keys) => keys.every((key) => a[key] === b[key]);

export function use_store(store, keys) {
  const [picked, set_picked] = useState(() => pick(store.get(), keys));
  useEffect(() => {
    const follow = (state) => set_picked((now) => (same(now, state, keys) ? now : pick(state, keys)));
    follow(store.get());
    return store.subscribe(follow);
    // the keys of a component never change
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store]);
  return picked;
}
