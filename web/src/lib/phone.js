// The phone layout: switched on by the web view's user agent, fixed for the page's life.

export function phone_agent(agent) {
  return /iphone|ipad|ipod|android/i.test(String(agent ?? ''));
}

export const is_phone = phone_agent(globalThis.navigator?.userAgent);

// The key hint that tooltips and placeholders end with; none on the phone.
export const shortcut_hint = (key) => (is_phone ? '' : `  (${key})`);

// "computer", or "phone" in the phone layout, as the settings' texts name this device.
export const device_word = is_phone ? 'phone' : 'computer';
