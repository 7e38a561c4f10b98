// A page that ended with captures sent and not answered left them kept; some may have reached
// the store before it ended. Put back into their field and joined with what is typed on, a
// stored one would become a new capture under a new id and be stored twice, so the page asks
// the backend for each kept id first and puts back only the ones it does not have. The field
// takes the focus and the keys typed meanwhile at once; what comes back goes in front of them
// whenever the answers come, however busy the machine (a guess made on a timer could store a
// thought twice).
import { api } from '../bridge/api.js';
import { put_in_front } from './typed_back.js';

// The captures of `sent` (each {text, id}) not known to be stored, in their order: a task that
// the backend reads under the id is stored; one it cannot read, or a capture without an id, is
// not.
export async function not_stored(sent, { read_task = api.task } = {}) {
  if (!sent.some((one) => one.id)) return sent;
  const stored = await Promise.all(sent.map((one) => (one.id ? (early.get(one.id) ?? ask(read_task, one.id)) : false)));
  return sent.filter((_, i) => !stored[i]);
}

// Puts the texts of `unstored` in front of what `field` holds. Answers the capture that now
// stands alone in the field, if any: sent again as it is, it goes under its own id.
export function put_unstored_back(field, unstored) {
  const alone = unstored.length === 1 && !field.value && unstored[0].id ? unstored[0] : null;
  put_in_front(field, unstored.map((sent) => sent.text).join(' '));
  return alone;
}

// Whether the backend reads a task under `id`.
const ask = (read_task, id) =>
  Promise.resolve()
    .then(() => read_task(id))
    .then(
      () => true,
      () => false,
    );

// The answers for the kept ids, asked as the page starts, before its first reads, so that what
// comes back shows as soon as it can.
const early = new Map();
export function ask_early(ids, read_task = api.task) {
  if (!globalThis.webkit?.messageHandlers?.ipc) return; // the shell not there yet: asked later
  for (const id of ids) if (id && !early.has(id)) early.set(id, ask(read_task, id));
}
