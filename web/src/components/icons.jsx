// The line glyphs of the fixed lists, the icons of projects, areas and contexts, and the small
// drawings of the page (phone, folder, home, gear), and the logo.
import app_logo from '../assets/app_logo.svg';
import { item_icon, list_colors } from '../lib/icons.js';

// The program's logo beside its name (the sidebar's brand, the phone's Home).
export function AppLogo() {
  return <img class="brand-logo" src={app_logo} alt="" aria-hidden="true" draggable={false} />;
}

// Stroke-only drawings on a 24 x 24 box.
const GLYPHS = {
  inbox: (
    <>
      <path d="M3 13h5l1.5 3h5L16 13h5" />
      <path d="M5.5 5h13L21 13v6H3v-6z" />
    </>
  ),
  today: (
    <>
      <circle cx="12" cy="12" r="4.5" />
      <path d="M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4" />
    </>
  ),
  starred: <path d="m12 3 2.8 5.7 6.2.9-4.5 4.4 1 6.2L12 17.3 6.5 20.2l1-6.2L3 9.6l6.2-.9z" />,
  next: <path d="M4 12h15M13 6l6 6-6 6" />,
  waiting: <path d="M6 3h12M6 21h12M7 3c0 5 10 5 10 9s-10 4-10 9M17 3c0 5-10 5-10 9s10 4 10 9" />,
  scheduled: (
    <>
      <rect x="3.5" y="5" width="17" height="15.5" rx="2" />
      <path d="M3.5 10h17M8 3v4M16 3v4" />
    </>
  ),
  someday: <path d="M7 18.5h10.5a4 4 0 0 0 .4-8 5.5 5.5 0 0 0-10.6-1.4A4.8 4.8 0 0 0 7 18.5z" />,
  reminders: (
    <>
      <path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z" />
      <path d="M10 21h4" />
    </>
  ),
  logbook: (
    <>
      <path d="M20 11.5A8.5 8.5 0 1 1 15.5 4" />
      <path d="m8 11 4 4 9-10" />
    </>
  ),
  review: (
    <>
      <path d="M19.5 9A8 8 0 0 0 5 7.5M4.5 15A8 8 0 0 0 19 16.5" />
      <path d="M5 3v4.5h4.5M19 21v-4.5h-4.5" />
    </>
  ),
  search: (
    <>
      <circle cx="10.5" cy="10.5" r="6.5" />
      <path d="m15.5 15.5 5 5" />
    </>
  ),
};

export function ListGlyph({ kind, colored = true }) {
  const glyph = GLYPHS[kind];
  if (!glyph) return null;
  const style = colored && list_colors[kind] ? { color: list_colors[kind] } : undefined;
  return (
    <svg class="glyph" viewBox="0 0 24 24" aria-hidden="true" style={style}>
      {glyph}
    </svg>
  );
}

// The drawings that repeat in every row (the phone of a call context, the folder of a project)
// are symbols defined once in the page and referenced by each use.
export function IconSymbols() {
  return (
    <svg class="icon-symbols" width="0" height="0" aria-hidden="true" style={{ position: 'absolute' }}>
      <symbol id="brindo-phone" viewBox="0 0 24 24">
        <path
          fill="#34c759"
          d="M6.6 10.8a15.1 15.1 0 0 0 6.6 6.6l2.2-2.2a1 1 0 0 1 1-.25 11.4 11.4 0 0 0 3.6.57 1 1 0 0 1 1 1V20a1 1 0 0 1-1 1A17 17 0 0 1 3 4a1 1 0 0 1 1-1h3.5a1 1 0 0 1 1 1c0 1.25.2 2.45.57 3.57a1 1 0 0 1-.25 1z"
        />
      </symbol>
      <symbol id="brindo-folder" viewBox="0 0 16 16">
        <path
          fill="var(--accent)"
          d="M1.5 3.5A1 1 0 0 1 2.5 2.5h3.6l1.4 1.5h6a1 1 0 0 1 1 1v7.5a1 1 0 0 1-1 1h-11a1 1 0 0 1-1-1z"
        />
        <path d="M1.5 6h13" stroke="var(--panel)" stroke-opacity="0.55" stroke-width="0.8" />
      </symbol>
    </svg>
  );
}

export function PhoneIcon() {
  return (
    <svg class="call-icon" viewBox="0 0 24 24" width="1em" height="1em" aria-hidden="true">
      <use href="#brindo-phone" />
    </svg>
  );
}

export function FolderIcon() {
  return (
    <svg class="project-icon" viewBox="0 0 16 16" width="1em" height="1em" aria-hidden="true">
      <use href="#brindo-folder" />
    </svg>
  );
}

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

// A pencil, for the button that arranges Home.
export function PencilIcon() {
  return (
    <svg
      class="pencil-icon"
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      stroke-width="1.4"
      aria-hidden="true"
    >
      <path d="M10.8 2.2a1.5 1.5 0 0 1 2.1 0l.9.9a1.5 1.5 0 0 1 0 2.1l-8 8-3.3.8.8-3.3z" />
      <path d="m9.7 3.3 3 3" />
    </svg>
  );
}

// The icon of a project, area or context: chosen, else automatic, else the folder.
export function ItemIcon({ kind, name, id }) {
  const icon = item_icon(kind, name, id);
  if (icon === '📞') return <PhoneIcon />;
  if (icon) return <span class="item-icon">{icon}</span>;
  return <FolderIcon />;
}
