// Links and phone numbers found in task texts: web, mail and phone links for the buttons under
// the notes, and phone numbers (North American or international with "+") for the call menu.

const LINK = /\b(?:https?:\/\/|mailto:|tel:)[^\s<>"']+/gi;
const TRAILING = /[.,;:!?)\]}]+$/;

// At most 12 distinct links, in order of appearance, without trailing punctuation.
export function find_links(text) {
  const out = [];
  for (const match of String(text ?? '').matchAll(LINK)) {
    const link = match[0].replace(TRAILING, '');
    if (link && !out.includes(link)) out.push(link);
    if (out.length === 12) break;
  }
  return out;
}

export function link_label(link) {
  const rest = String(link)
    .replace(/^https?:\/\/(?:www\.)?/i, '')
    .replace(/^(?:mailto|tel):/i, '');
  return rest.length > 40 ? `${rest.slice(0, 38)}...` : rest;
}

const SEP = '[\\s.\\-]';
const NORTH_AMERICAN = `(?:\\+?1${SEP}?)?(?:\\([2-9]\\d\\d\\)\\s?|[2-9]\\d\\d${SEP}?)[2-9]\\d\\d${SEP}?\\d{4}`;
const INTERNATIONAL = `\\+[2-9]\\d{0,2}(?:${SEP}?\\d){7,13}`;

// A fresh matcher each time: a global expression carries its position between uses.
export const phone_pattern = () =>
  new RegExp(`(?<![\\p{L}\\d_+/=.\\-])(?:${NORTH_AMERICAN}|${INTERNATIONAL})(?![\\p{L}\\d_\\-])`, 'gu');

// The E.164 form of a matched number, or null.
export function to_e164(match) {
  const digits = String(match).replace(/\D/g, '');
  if (String(match).trim().startsWith('+')) return digits.length >= 8 ? `+${digits}` : null;
  if (digits.length === 10) return `+1${digits}`;
  if (digits.length === 11 && digits.startsWith('1')) return `+${digits}`;
  return null;
}

// The distinct numbers of a text (distinct by E.164), each as written the first time.
export function find_phone_numbers(text) {
  const out = [];
  for (const match of String(text ?? '').matchAll(phone_pattern())) {
    const e164 = to_e164(match[0]);
    if (e164 && !out.some((no) => no.e164 === e164)) out.push({ text: match[0], e164 });
  }
  return out;
}

// The text cut into plain pieces ({text}) and numbers ({no}), every occurrence linked.
export function phone_pieces(text) {
  const value = String(text ?? '');
  const pieces = [];
  let at = 0;
  for (const match of value.matchAll(phone_pattern())) {
    const e164 = to_e164(match[0]);
    if (!e164) continue;
    if (match.index > at) pieces.push({ text: value.slice(at, match.index) });
    pieces.push({ no: { text: match[0], e164 } });
    at = match.index + match[0].length;
  }
  if (at < value.length) pieces.push({ text: value.slice(at) });
  return pieces;
}

export const is_tel_link = (link) => /^tel:/i.test(link);

// The web calling service's call page for a number.
export const voice_call_url = (e164) => `https://voice.google.com/u/0/calls?a=nc,%2B${e164.replace(/^\+/, '')}`;

// The one text whose phone numbers the editor offers: title, notes, steps and tel links.
export function phone_source(title, notes, step_titles, tel_links) {
  return [title ?? '', notes ?? '', ...step_titles, ...tel_links.map((l) => l.replace(/^tel:/i, ''))].join('\n');
}
