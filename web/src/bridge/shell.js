// The shell's page-side calls: invoking a command, listening to backend events, emitting an
// event to every window, hiding this window, the file chooser and the application's version;
// and the page's answers to the shell's questions whether keys typed into the window can reach
// it, whether it has had the latest pointer press (pointer_seen.js), and up to which numbered
// key press its kept text holds (lib/kept_presses.js); and what it tells of when a pointer press
// was made (press_made.js).
// The shell answers `window.webkit.messageHandlers.ipc.postMessage({cmd, args})` with a
// promise and delivers backend events as `window.__brindoEvent(name, payload)`.

import { error_text } from '../lib/errors.js';
import '../lib/kept_presses.js';
import './pointer_seen.js';
import './press_made.js';

export { error_text };

export const window_label = location.hash === '#capture' ? 'capture' : 'main';

function post(message) {
  const ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
  if (!ipc) return Promise.reject(new Error('The shell is not reachable'));
  return ipc.postMessage(message);
}

const answer = (result) => (result === undefined ? null : result);
const failure = (error) => {
  throw error_text(error);
};

export function invoke(cmd, args = {}) {
  return post({ cmd, args }).then(answer, failure);
}

// Invokes a command asking the shell to say what it stored: answers {value, stored}, `stored`
// being the backend's stored mark ({stored, undo_id, undo, undid}), or null for an answer that
// carries none (a file's bytes).
export function invoke_marked(cmd, args = {}) {
  return post({ cmd, args, mark: true }).then((result) => {
    const marked = result !== null && typeof result === 'object' && MARKED in result;
    return marked ? { value: answer(result[MARKED]), stored: result.stored } : { value: answer(result), stored: null };
  }, failure);
}

const MARKED = '$brindoMarked';

const listeners = new Map(); // event name -> Map(listener id -> handler)
let next_listener = 1;

window.__brindoEvent = (name, payload) => {
  const handlers = listeners.get(name);
  if (!handlers) return;
  for (const [id, handler] of [...handlers]) {
    try {
      handler({ event: name, id, payload });
    } catch (error) {
      console.error(error);
    }
  }
};

// Listens to a backend event from any source; answers a promise of the function that stops.
export function listen(name, handler) {
  const id = next_listener++;
  if (!listeners.has(name)) listeners.set(name, new Map());
  listeners.get(name).set(id, handler);
  return Promise.resolve(() => unlisten(name, id));
}

export function unlisten(name, id) {
  listeners.get(name)?.delete(id);
}

export const emit = (event, payload = null) => invoke('plugin:event|emit', { event, payload });
export const hide_window = () => invoke('plugin:window|hide', { label: window_label });
export const open_files = (options) => invoke('plugin:dialog|open', { options });
export const app_version = () => invoke('plugin:app|version');

// The shell holds the keys typed into a window while its page loads or comes back, and hands
// them over once `window.__brindoKeysReady()` resolves: when the document has the focus and the
// field that takes them (see `take_keys_in`) has it too. It waits as long as that takes. A
// hidden or unfocused window waits for the focus event alone: a page waiting all day in the
// tray must not wake up on a timer. Every question asked meanwhile shares the one answer.
let keys_taken = () => true;
let keys_ready = null;

window.__brindoKeysReady = () => {
  keys_ready ??= new Promise((resolve) => {
    let again = 0;
    const look = () => {
      const focused = document.hasFocus();
      if (focused && keys_taken()) {
        clearInterval(again);
        window.removeEventListener('focus', look, true);
        keys_ready = null;
        resolve(true);
        return;
      }
      // With the focus in the document the field may still be on its way: look again shortly.
      if (focused && !again) again = setInterval(look, 50);
      if (!focused && again) {
        clearInterval(again);
        again = 0;
      }
    };
    window.addEventListener('focus', look, true);
    look();
  });
  return keys_ready;
};

// Names the field that takes the keys typed ahead: `ready()` answers whether it has the focus
// (and may give it the focus, once the document has it).
export function take_keys_in(ready) {
  keys_taken = ready;
}

// A window that has not the focus (as without a window manager) never says it can take keys:
// the shell then gives what it held as it is, after a few seconds, but only once
// `window.__brindoPlaced()` resolves: when what the page comes back to is drawn (see
// `wait_for_place`), focus or not, so that a held click lands on what was under it however
// long a busy machine takes to draw it.
let in_place = () => true;

window.__brindoPlaced = () =>
  new Promise((resolve) => {
    const look = () => (in_place() ? resolve(true) : setTimeout(look, 50));
    look();
  });

// `placed()` answers whether the place and the fields the page comes back to are drawn.
export function wait_for_place(placed) {
  in_place = placed;
}
