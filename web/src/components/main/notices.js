// The window's notices: the toast shown for a while, and an error shown until it is closed.
import { error_text } from '../../lib/errors.js';

// Milliseconds a toast stays: with its text, with a button alone, or plain.
export function toast_duration(toast) {
  if (toast.say) return 7000;
  return toast.action ? 4000 : 3000;
}

export function make_notices({ store, set_timeout, clear_timeout }) {
  let toast_timer = 0;

  function show_toast(toast) {
    clear_timeout(toast_timer);
    store.set({ toast });
    toast_timer = set_timeout(() => store.set({ toast: null }), toast_duration(toast));
  }

  const show_error = (e) => store.set({ error: error_text(e) });

  return { show_toast, show_error };
}
