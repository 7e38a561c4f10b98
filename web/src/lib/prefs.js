// Per-device preferences in the web view's local storage ("brindo." keys, never synced). A
// read that fails or finds nothing gives the default; a failed write is ignored.

const store = () => globalThis.localStorage;

export function read_pref(key, fallback = null) {
  try {
    const value = store().getItem(key);
    return value === null ? fallback : value;
  } catch {
    return fallback;
  }
}

export function write_pref(key, value) {
  try {
    store().setItem(key, value);
  } catch {
    // the preference is simply not kept
  }
}

export function remove_pref(key) {
  try {
    store().removeItem(key);
  } catch {
    // nothing to do
  }
}

// The stored keys that start with `prefix`.
export function pref_keys(prefix) {
  try {
    const keys = [];
    for (let i = 0; i < store().length; i += 1) {
      const key = store().key(i);
      if (key?.startsWith(prefix)) keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

export const TEXT_SCALES = [0.8, 0.9, 1, 1.1, 1.25, 1.4, 1.6];

export function read_text_scale() {
  const value = Number(read_pref('brindo.textScale'));
  return TEXT_SCALES.includes(value) ? value : 1;
}

// A step bigger (+1), smaller (-1) or back to normal (0).
export function step_text_scale(scale, step) {
  if (step === 0) return 1;
  const i = TEXT_SCALES.indexOf(scale);
  const at = i < 0 ? TEXT_SCALES.indexOf(1) : i;
  return TEXT_SCALES[Math.min(TEXT_SCALES.length - 1, Math.max(0, at + step))];
}

export function apply_text_scale(scale) {
  document.documentElement.style.setProperty('--fs-user', String(scale));
}

// Where the main window opens: Home, or the view last shown ("last" exactly).
export const read_open_at = () => (read_pref('brindo.openAt') === 'last' ? 'last' : 'home');
export const write_open_at = (value) => write_pref('brindo.openAt', value);
