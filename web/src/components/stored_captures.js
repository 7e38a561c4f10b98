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
  const asked = Promise.all(
    sent.map((one) =>
      one.id
        ? Promise.resolve()
            .then(() => read_task(one.id))
            .then(
              () => true,
              () => false,
            )
        : false,
    ),
  );
  const stored = await Promise.race([asked, wait(within_ms).then(() => null)]);
  return stored ? sent.filter((_, i) => !stored[i]) : sent;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
