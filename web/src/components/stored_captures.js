// A page that ended with captures sent and not answered left them kept; some may have reached
// the store before it ended. Put back into their field and joined with what is typed on, a
// stored one would become a new capture under a new id and be stored twice, so the page asks
// the backend for each kept id first and puts back only the ones it does not have.
import { api } from '../bridge/api.js';

// Past this the answers are not waited for and every kept capture comes back (the keys the
// shell holds for the field wait for it, typed_back.js, at most 3 s).
export const ASK_MS = 2000;

// The captures of `sent` (each {text, id}) not known to be stored, in their order: a task that
// the backend reads under the id is stored; one it cannot read, or a capture without an id, is
// not. All of them when the answers do not come within `within_ms`.
export async function not_stored(sent, { read_task = api.task, within_ms = ASK_MS, wait = sleep } = {}) {
  if (!sent.some((one) => one.id)) return sent;
  const asked = Promise.all(sent.map((one) => (one.id ? (early.get(one.id) ?? stored(read_task, one.id)) : false)));
  const stored = await Promise.race([asked, wait(within_ms).then(() => null)]);
  return stored ? sent.filter((_, i) => !stored[i]) : sent;
}

// Whether the backend reads a task under `id`.
const stored = (read_task, id) =>
  Promise.resolve()
    .then(() => read_task(id))
    .then(
      () => true,
      () => false,
    );

// The answers for the kept ids, asked as the page starts, before its first reads: on a busy
// machine they then come within the bound above, counted from when a field takes its text back.
const early = new Map();
export function ask_early(ids, read_task = api.task) {
  if (!globalThis.webkit?.messageHandlers?.ipc) return; // the shell not there yet: asked later
  for (const id of ids) if (id && !early.has(id)) early.set(id, stored(read_task, id));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
