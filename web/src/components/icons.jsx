// The list glyphs beside the fixed views and the icons of projects, areas and contexts.

export const LIST_ICONS = {
  home: '🏠',
  inbox: '📥',
  today: '🌞',
  starred: '⭐',
  next: '▶️',
  waiting: '⏳',
  scheduled: '📅',
  someday: '💭',
  reminders: '🔔',
  review: '🔄',
  logbook: '📘',
  projects: '📂',
  project: '📁',
  area: '🗂️',
  context: '🏷️',
  search: '🔍',
};

// A house filled with the accent colour, for the Home buttons.
export function HomeIcon() {
  return (
    <svg class="home-icon" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M8 1.6 1.2 7.4a.6.6 0 0 0 .4 1.1H3V14a.6.6 0 0 0 .6.6h3.1V10.4h2.6v4.2h3.1a.6.6 0 0 0 .6-.6V8.5h1.4a.6.6 0 0 0 .4-1.1Z" />
    </svg>
  );
}

// A circle with eight short rays, for the Settings button.
export function GearIcon() {
  const rays = [0, 45, 90, 135, 180, 225, 270, 315];
  return (
    <svg class="gear-icon" viewBox="0 0 16 16" aria-hidden="true">
      <circle cx="8" cy="8" r="3.2" />
      {rays.map((a) => (
        <line key={a} x1="8" y1="1.6" x2="8" y2="3.4" transform={`rotate(${a} 8 8)`} />
      ))}
    </svg>
  );
}

// An item's own icon, else the one of its kind.
export function ItemIcon({ kind, icon }) {
  return <span class="item-icon">{icon || LIST_ICONS[kind] || ''}</span>;
}
