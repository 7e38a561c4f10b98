// The rows of a list that are ticking (ticked, waiting to be completed). Each row follows its
// own id, so that a tick draws that row alone and never the list.
export function make_ticks() {
  const ids = new Set();
  const followers = new Map(); // id -> Set of callbacks
  const tell = (id) => {
    for (const follow of [...(followers.get(id) ?? [])]) follow(ids.has(id));
  };
  return {
    has: (id) => ids.has(id),
    add(id) {
      ids.add(id);
      tell(id);
    },
    delete(id) {
      if (ids.delete(id)) tell(id);
    },
    follow(id, callback) {
      if (!followers.has(id)) followers.set(id, new Set());
      followers.get(id).add(callback);
      return () => {
        followers.get(id)?.delete(callback);
        if (followers.get(id)?.size === 0) followers.delete(id);
      };
    },
  };
}
