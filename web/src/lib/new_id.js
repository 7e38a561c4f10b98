// A new random version 4 UUID, lower-case, as the backend writes its own ids: the page chooses
// the id of a task it captures, so that the capture sent again after its answer was lost (the
// page ended first) finds the task stored and stores nothing more.
export function new_id() {
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
