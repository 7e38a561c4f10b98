// A fresh reply from the backend with every part that did not change replaced by the part
// already shown, so that the page draws again only what changed: equal values give the old
// value itself, and arrays of records with ids are matched by id, so a row that only moved or
// whose neighbours changed is still the old object.

const is_object = (value) => value !== null && typeof value === 'object';
const has_ids = (list) => list.length > 0 && list.every((item) => is_object(item) && 'id' in item);

export function keep_unchanged(prev, next) {
  if (prev === next || !is_object(prev) || !is_object(next)) return prev === next ? prev : next;
  if (Array.isArray(prev) !== Array.isArray(next)) return next;
  if (Array.isArray(next)) {
    const by_id = has_ids(prev) && has_ids(next) ? new Map(prev.map((item) => [item.id, item])) : null;
    let same = prev.length === next.length;
    const out = next.map((item, i) => {
      const old = by_id ? by_id.get(item.id) : prev[i];
      const kept = old === undefined ? item : keep_unchanged(old, item);
      if (kept !== prev[i]) same = false;
      return kept;
    });
    return same ? prev : out;
  }
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(prev).length;
  const out = {};
  for (const key of keys) {
    out[key] = key in prev ? keep_unchanged(prev[key], next[key]) : next[key];
    if (out[key] !== prev[key]) same = false;
  }
  return same ? prev : out;
}
