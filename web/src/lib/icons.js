// Icons of lists, projects, areas and contexts: the chosen ones (from the sidebar) and the
// automatic ones derived from a name.

export const product_name = 'Brindo';

export const list_colors = {
  inbox: '#2f6fd6',
  today: '#f2662f',
  starred: '#c28c00',
  next: '#2f7d6d',
  waiting: '#8a55c9',
  scheduled: '#d6453d',
  someday: '#5c6bc0',
  reminders: '#00897b',
  logbook: '#3a9a5b',
  review: '#c2417f',
  search: '#6b7780',
};

export const area_emoji = '🗂️';
export const today_emoji = '🌞';

const CONTEXT_WORDS = [
  [['call', 'phone'], '📞'],
  [['shop', 'store', 'buy', 'grocer'], '🛍️'],
  [['errand', 'out', 'car', 'town'], '🚗'],
  [['computer', 'pc', 'online', 'web', 'laptop'], '💻'],
  [['email', 'mail'], '✉️'],
  [['home', 'house'], '🏠'],
  [['office', 'work'], '🏢'],
  [['agenda', 'meet', 'talk'], '👥'],
  [['read'], '📖'],
  [['wait'], '⏳'],
];

export function context_icon(name) {
  const lower = String(name).toLowerCase();
  for (const [texts, emoji] of CONTEXT_WORDS) {
    if (texts.some((t) => lower.includes(t))) return emoji;
  }
  return '📍';
}

export const keyword_icons = [
  [['refund', 'return'], '💸'],
  [['invest', 'stock', 'trading', 'retire', '401k', 'roth'], '📈'],
  [['money', 'finance', 'budget', 'bank', 'tax', 'taxes', 'savings'], '💰'],
  [['bill', 'payment', 'invoice', 'rent'], '🧾'],
  [['travel', 'trip', 'flight', 'vacation', 'hotel', 'booking'], '✈️'],
  [['dentist', 'dental', 'teeth', 'tooth'], '🦷'],
  [['doctor', 'health', 'medical', 'hospital', 'medicare', 'medicine', 'pharmacy'], '🩺'],
  [['family', 'kids', 'mom', 'dad', 'parents'], '👪'],
  [['house', 'home', 'apartment', 'repair', 'yard'], '🏠'],
  [['movie', 'film', 'tv', 'netflix'], '🎬'],
  [['music', 'jazz', 'band', 'gig', 'concert', 'song', 'sax', 'piano'], '🎷'],
  [['law', 'legal', 'court', 'claim', 'claims', 'lawyer', 'lawsuit'], '⚖️'],
  [['server', 'backup', 'network'], '🖥️'],
  [['computer', 'software', 'code', 'app', 'website', 'site', 'brindo'], '💻'],
  [['mobile', 'phone', 'iphone', 'verizon'], '📱'],
  [['car', 'vehicle', 'auto', 'tesla'], '🚗'],
  [['work', 'job', 'office', 'business', 'client', 'clients'], '💼'],
  [['personal', 'me', 'self'], '👤'],
  [['shop', 'shopping', 'buy', 'grocery', 'groceries'], '🛍️'],
  [['gift', 'birthday', 'christmas', 'holiday', 'party', 'wedding'], '🎁'],
  [['school', 'learn', 'study', 'course', 'class'], '📚'],
  [['book', 'books', 'read', 'reading'], '📖'],
  [['fitness', 'gym', 'exercise', 'workout', 'run', 'running'], '🏋️'],
  [['food', 'cook', 'cooking', 'recipe', 'meal', 'dinner'], '🍳'],
  [['pet', 'dog', 'cat', 'vet'], '🐾'],
  [['garden', 'plant', 'plants'], '🌱'],
  [['clean', 'cleaning', 'organize', 'declutter'], '🧹'],
  [['move', 'moving', 'storage'], '📦'],
  [['insurance'], '🛡️'],
  [['upcoming', 'later', 'plan', 'plans'], '🗓️'],
];

// Words are runs of a-z and 0-9; a keyword of five or more letters matches inside a word, a
// shorter one only the word itself or the word with an "s".
export function keyword_icon(name) {
  const words = String(name)
    .toLowerCase()
    .match(/[a-z0-9]+/g);
  if (!words) return undefined;
  for (const [keywords, emoji] of keyword_icons) {
    for (const k of keywords) {
      const hit = k.length >= 5 ? words.some((w) => w.includes(k)) : words.some((w) => w === k || w === `${k}s`);
      if (hit) return emoji;
    }
  }
  return undefined;
}

export function auto_icon(kind, name) {
  if (kind === 'context') return context_icon(name);
  const found = keyword_icon(name);
  if (found) return found;
  return kind === 'area' ? area_emoji : undefined;
}

const EXTRAS =
  '📞 ✉️ 🏢 👥 📍 🚀 ⭐ ❤️ 🔧 🎨 📷 ⚽ 🏖️ 🎓 💡 🔥 ✅ 🗂️ 📊 📉 📋 📌 📎 📝 🖊️ 🗄️ 📁 📂 ⏰ 🔔 📣 💬 💵 💳 🏦 🪙 🧮 🏛️ 🛋️ 🛏️ 🚿 🧺 🔑 🔨 🪛 🧰 🪴 🧯 🚪 ⌨️ 🖨️ 💾 🌐 🔒 📡 🤖 🔋 👨\u200d👩\u200d👧 👶 👵 👴 💑 🎂 💍 🙏 🗣️ 🏥 💊 👓 🧘 🚴 🏊 🚶 😴 🥗 🚆 🚌 🚢 🗺️ 🧳 🏨 🌍 🏝️ ⛰️ 🏕️ ⛽ 🎵 🎶 🎸 🎹 🎺 🥁 🎻 🎤 📺 🎮 🎲 🧩 ✏️ 🧶 🎣 ⛳ 🎾 🏀 🏈 ⚾ 🛒 🍎 🥖 ☕ 🍷 🍽️ 🍕 🐶 🐱 🐟 🌳 🌸 ☀️ 🌙 ❄️ 🌊 🎯 🏆 🎉 🧠 🧭 ⚠️ ❗ ❓ 💯 ♻️ 🔴 🟠 🟡 🟢 🔵 🟣 ⚫'.split(
    ' ',
  );

export const icon_palette = [...new Set([...keyword_icons.map(([, emoji]) => emoji), ...EXTRAS])];

// The chosen icons of the last sidebar, by "kind#id" and by "kind:name in lower case".
let chosen = new Map();

export function set_icon_map(side) {
  const map = new Map();
  for (const [kind, items] of [
    ['project', side?.projects],
    ['area', side?.areas],
    ['context', side?.contexts],
  ]) {
    for (const item of items || []) {
      if (!item.icon) continue;
      map.set(`${kind}#${item.id}`, item.icon);
      map.set(`${kind}:${String(item.name).toLowerCase()}`, item.icon);
    }
  }
  chosen = map;
}

export function item_icon(kind, name, id) {
  if (id !== undefined && id !== null && chosen.has(`${kind}#${id}`)) return chosen.get(`${kind}#${id}`);
  const by_name = chosen.get(`${kind}:${String(name ?? '').toLowerCase()}`);
  if (by_name) return by_name;
  return auto_icon(kind, name ?? '');
}

const ATTACHMENT_ICONS = [
  [['png', 'jpg', 'jpeg', 'gif', 'webp', 'heic', 'bmp'], '🖼️'],
  [['pdf'], '📕'],
  [['doc', 'docx', 'txt', 'rtf', 'md'], '📄'],
  [['xls', 'xlsx', 'csv'], '📊'],
];

export function attachment_icon(file_name) {
  const ext = String(file_name).split('.').pop().toLowerCase();
  for (const [exts, emoji] of ATTACHMENT_ICONS) if (exts.includes(ext)) return emoji;
  return '📎';
}

// The Today badge: the image text, the font size for a radius, and the image size.
export const badge_text = (count) => (count > 99 ? '99+' : String(count));

export function badge_font_px(text, radius) {
  const factor = text.length === 1 ? 1.6 : text.length === 2 ? 1.32 : 0.95;
  return Math.round(radius * factor);
}

export const badge_size = (ratio) => Math.max(16, Math.round(16 * (ratio || 1)));

// The list choices of the task editor: emoji and short name per list.
export const list_emoji = { inbox: '📥', next: '➡️', waiting: '⏳', someday: '💭', reminders: '🔔' };
export const list_short_names = {
  inbox: 'Inbox',
  next: 'Next',
  waiting: 'Waiting',
  someday: 'Someday',
  reminders: 'Reminders',
};
