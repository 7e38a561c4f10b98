// The Settings menu: version, sync, data file, text size, start screen, reminder style, updates,
// imports, the Claude connection and the method's explanation. The main window owns whether it
// is open and carries out the actions that open dialogs (it closes the menu first).
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { device_word, is_phone } from '../../lib/phone.js';
import { read_open_at, write_open_at } from '../../lib/prefs.js';
import { has_sync_problem, sync_status_text } from '../../lib/sync_status.js';
import { CalendarPanel } from './CalendarPanel.jsx';
import { SyncPanel } from './SyncPanel.jsx';
import { TextSizeControl } from './TextSize.jsx';
import { CheckUpdatesButton, UpdatePanel } from './UpdatePanel.jsx';
import { use_sync_info, use_test_channel } from './sync_state.js';

const THIS_DEVICE = is_phone ? 'On this phone only' : 'On this computer only';

const STYLES = [
  [
    'stay',
    'Stay on screen',
    'Sound, and it stays until you click Snooze 10 min, Done or the reminder (opens the task)',
  ],
  ['sound', 'Sound', 'Sound; it goes away after a few seconds'],
  ['silent', 'Silent', 'No sound; it goes away after a few seconds'],
  ['off', 'Off', `No reminders on this ${device_word}`],
];

// The action items: [label, tooltip].
const ACTION_ITEMS = {
  mstodo: [
    'Import from Microsoft To Do...',
    'Sign in to Microsoft and copy your To Do lists in. Running it again skips what is already here.',
  ],
  google: [
    'Import from Google Tasks...',
    'Copy your Google Tasks lists in, from the file Google exports. Running it again skips what is already here.',
  ],
  apple: [
    'Import from Apple Reminders...',
    'Copy your Apple Reminders lists in. Running it again skips what is already here.',
  ],
  claude: ['Connect to Claude...', 'Let the Claude desktop app read and update your tasks when you ask it to'],
  how: [
    'How Brindo works...',
    'The five steps this app is built around. Every list also explains itself: the ? next to its title.',
  ],
  siri: ['Siri and Shortcuts...', 'What to say to Siri, and how to add to the app from the Share button'],
};

// [[label, tooltip], action, shown] rows as menu items.
const menu_items = (rows) =>
  rows
    .filter(([, , shown]) => shown)
    .map(([[label, title], action]) => (
      <button key={label} class="menu-item" title={title} onClick={action}>
        {label}
      </button>
    ));

// The file's name: the part after the last "\" or "/".
export const file_name_of = (path) => String(path).split(/[\\/]/).pop();

// Replies that arrive after the menu closed are dropped.
function use_reply(ask) {
  const [reply, set_reply] = useState(null);
  useEffect(() => {
    let open = true;
    ask().then(
      (value) => open && set_reply({ value }),
      () => {},
    );
    return () => {
      open = false;
    };
    // Asked once while the menu is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return reply;
}

function RemindersBlock({ reply }) {
  const can_stay = !!reply.can_stay;
  const start = reply.style === 'stay' && !can_stay ? 'sound' : reply.style;
  const [style, set_style] = useState(start);
  const choose = (next) => {
    set_style(next);
    api.setRemindStyle(next).catch(() => {});
  };
  return (
    <div class="menu-row stack" title={THIS_DEVICE}>
      <div class="menu-row-head">
        <span>Reminders</span>
        <button
          class="menu-try"
          title="Show a sample reminder now"
          disabled={style === 'off'}
          onClick={() => api.tryReminder().catch(() => {})}
        >
          Try
        </button>
      </div>
      <span class="seg">
        {STYLES.filter(([key]) => key !== 'stay' || can_stay).map(([key, label, tip]) => (
          <button key={key} class={style === key ? 'on' : ''} title={tip} onClick={() => choose(key)}>
            {label}
          </button>
        ))}
      </span>
      {is_phone && !can_stay && style !== 'off' && (
        <p class="menu-hint muted">
          To keep them on screen: iPhone Settings &gt; Notifications &gt; Brindo &gt; Banner Style: Persistent.
        </p>
      )}
    </div>
  );
}

export function SettingsMenu(props) {
  const {
    onClose,
    status,
    version,
    textSize,
    onImport,
    onImportGoogle,
    onImportApple,
    onConnectClaude,
    onHowBrindo,
    onHowSiri,
  } = props;
  const info = use_sync_info(status);
  const [sync_open, set_sync_open] = useState(() => has_sync_problem(info));
  const [open_at, set_open_at] = useState(read_open_at);
  const test = use_test_channel(status);
  const [calendar, set_calendar] = useState(null);
  const [calendar_open, set_calendar_open] = useState(false);
  const path = use_reply(() => api.dbPath());
  const remind = use_reply(() => api.remindStyle());
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const on_key = (event) => {
      if (event.key === 'Escape') close.current();
    };
    window.addEventListener('keydown', on_key);
    let open = true;
    if (is_phone)
      api.calendarInfo(false).then(
        (reply) => open && set_calendar(reply),
        () => {},
      );
    return () => {
      open = false;
      window.removeEventListener('keydown', on_key);
    };
  }, []);

  const problem = has_sync_problem(info);
  const db = path?.value ? String(path.value) : '';
  const choose_open_at = (value) => {
    write_open_at(value);
    set_open_at(value);
  };
  return (
    <>
      <div class="menu-back settings-back" onMouseDown={onClose} />
      <div class="settings-menu" role="menu">
        {is_phone && (
          <div class="settings-head">
            <b>Settings</b>
            <button onClick={onClose}>Done</button>
          </div>
        )}
        {!is_phone && <UpdatePanel status={status} />}
        <div class="menu-info">
          <span class="muted">Version</span>
          <span class="ell">{version}</span>
        </div>
        <button
          class={`menu-sync-line${problem ? ' danger' : ''}`}
          title="Sync keeps this copy and your other devices the same"
          aria-expanded={sync_open ? 'true' : 'false'}
          onClick={() => set_sync_open(!sync_open)}
        >
          <span class="muted">Sync</span>{' '}
          <span class="sync-state">{`${sync_status_text(info)} ${sync_open ? '▴' : '▾'}`}</span>
        </button>
        {sync_open && <SyncPanel status={status} />}
        {is_phone && calendar?.here && (
          <>
            <button
              class="menu-sync-line"
              title="Your dated tasks in a calendar, both ways"
              aria-expanded={calendar_open ? 'true' : 'false'}
              onClick={() => set_calendar_open(!calendar_open)}
            >
              <span class="muted">Calendar</span>{' '}
              {`${calendar.on ? calendar.cal_name : 'Off'} ${calendar_open ? '▴' : '▾'}`}
            </button>
            {calendar_open && <CalendarPanel info={calendar} onInfo={set_calendar} />}
          </>
        )}
        {db && (
          <div class="menu-info" title={db}>
            <span class="muted">Data</span>
            <span class="ell">{file_name_of(db)}</span>
          </div>
        )}
        <div class="menu-sep" />
        <div
          class="menu-row"
          title={is_phone ? 'On this phone only' : 'On this computer only. Also Ctrl+plus and Ctrl+minus.'}
        >
          <span>Text size</span>
          <TextSizeControl scale={textSize.scale} change={textSize.change} />
        </div>
        <div class="menu-row" title={THIS_DEVICE}>
          <span>Open the app at</span>
          <span class="seg">
            <button class={open_at === 'home' ? 'on' : ''} onClick={() => choose_open_at('home')}>
              Home
            </button>
            <button class={open_at === 'last' ? 'on' : ''} onClick={() => choose_open_at('last')}>
              Where I left off
            </button>
          </span>
        </div>
        {remind && <RemindersBlock reply={remind.value} />}
        {!is_phone && (
          <>
            <div class="menu-sep" />
            <CheckUpdatesButton status={status} />
            <label class="menu-item" title="This computer gets each new version first, before everyone else">
              <input
                type="checkbox"
                checked={test}
                onChange={(event) => {
                  status.set_test_channel(event.currentTarget.checked);
                }}
              />
              Get test versions
            </label>
          </>
        )}
        <div class="menu-sep" />
        {menu_items([
          [ACTION_ITEMS.mstodo, onImport, true],
          [ACTION_ITEMS.google, onImportGoogle, true],
          [ACTION_ITEMS.apple, onImportApple, is_phone],
          [ACTION_ITEMS.claude, onConnectClaude, !is_phone],
        ])}
        <div class="menu-sep" />
        {menu_items([
          [ACTION_ITEMS.how, onHowBrindo, true],
          [ACTION_ITEMS.siri, onHowSiri, is_phone],
        ])}
      </div>
    </>
  );
}
