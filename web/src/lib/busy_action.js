// The one way a panel runs an action: busy while it runs, its error text shown on failure.
// Answers whether the action succeeded.
import { error_text } from './errors.js';

export async function busy_action(set_busy, set_error, action, kind = true) {
  set_busy(kind);
  set_error('');
  try {
    await action();
    return true;
  } catch (e) {
    set_error(error_text(e));
    return false;
  } finally {
    set_busy(kind === true ? false : '');
  }
}
