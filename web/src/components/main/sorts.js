// The lists' sorts as the window's state: the store's `sorts` (list key -> sort; a list left
// out is in "mine") starts from the per-device preferences, and every change is written back
// there (kept_prefs.js). `changed({list, prev, next})` hears each change the user makes, for undo.
import { default_sort } from '../../lib/sort.js';

export function make_sorts({ store, changed }) {
  const of = (list) => store.get().sorts[list] ?? default_sort;

  // Makes `sort` the list's (kept_prefs.js writes it to the preferences).
  function put(list, sort) {
    const sorts = { ...store.get().sorts };
    if (sort.by === 'mine') delete sorts[list];
    else sorts[list] = { by: sort.by, rev: !!sort.rev };
    store.set({ sorts });
  }

  // The user's change of a list's sort; one that leaves it as it is is no change.
  function change(list, next) {
    const prev = of(list);
    if (prev.by === next.by && prev.rev === !!next.rev) return;
    const record = { by: next.by, rev: !!next.rev };
    put(list, record);
    changed({ list, prev, next: record });
  }

  return { of, put, change, subscribe: store.subscribe };
}
