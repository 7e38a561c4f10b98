// The main window's frame: the sidebar, the main area (Home or the shown view) and the layers
// above them. The state lives in the window's store and every action in its controller
// (window_controller.js); each part here draws what it reads from the store.
import { useEffect, useRef } from 'preact/hooks';
import { is_phone } from '../../lib/phone.js';
import { write_pref } from '../../lib/prefs.js';
import { HomePage } from '../home/HomePage.jsx';
import { SideGroups } from '../projects/SideGroups.jsx';
import { HomeIcon, IconSymbols } from '../icons.jsx';
import { PhoneWelcome } from '../settings/PhoneWelcome.jsx';
import { SyncDot } from '../settings/SyncPanel.jsx';
import { UpdateDot } from '../settings/UpdatePanel.jsx';
import { SyncWatcher } from '../settings/sync_state.js';
import { use_text_size } from '../settings/TextSize.jsx';
import { UndoRedoButtons } from './Header.jsx';
import { MainPane, undo_buttons, use_sorted_projects } from './MainPane.jsx';
import { make_main_window } from './main_window.js';
import { Sidebar } from './Sidebar.jsx';
import { use_store } from '../use_store.js';
import { in_panel, use_click_away, use_keyboard } from './window_input.js';
import { WindowLayers } from './WindowLayers.jsx';
import { use_phone_window } from './phone_window.js';

// What the sidebar and the phone's Home both carry: the search, the gear and its dots.
function use_frame(win) {
  const { search } = use_store(win.store, ['search']);
  const c = win.controller;
  return {
    search,
    setSearch: (text) => c.set({ search: text }),
    onSettings: () => c.set({ settings: true }),
    gearMarks: (
      <>
        <UpdateDot status={c.status} />
        <SyncDot status={c.status} />
      </>
    ),
  };
}

function GroupsPane({ win }) {
  const { side, nav, home } = use_store(win.store, ['side', 'nav', 'home']);
  const projects = use_sorted_projects(win, side);
  const c = win.controller;
  if (!side) return null;
  return (
    <SideGroups
      side={side}
      nav={home ? { kind: 'home' } : nav}
      go={c.go_to}
      projects={projects}
      projectsShown={!home && nav.kind === 'projects'}
      act={c.run_change}
      drops={c.drops}
      onDelete={c.delete_swiped}
    />
  );
}

function SidebarPane({ win }) {
  const { side, nav, home, settings } = use_store(win.store, ['side', 'nav', 'home', 'settings']);
  const frame = use_frame(win);
  const c = win.controller;
  return (
    <Sidebar
      side={side}
      nav={nav}
      home={home}
      underMenu={!!settings}
      go={c.go_to}
      goHome={c.go_home}
      {...frame}
      searchRef={win.dom.search}
      drops={c.drops}
      groups={is_phone ? null : <GroupsPane win={win} />}
    />
  );
}

function HomePane({ win }) {
  const { side } = use_store(win.store, ['side', 'history_n']);
  const frame = use_frame(win);
  const c = win.controller;
  // The desktop's Home shows its capture box before the first read has answered, as a list
  // does, so that text typed into it before the page was loaded again comes back at once and the
  // keys held meanwhile go after it.
  if (!side && is_phone) return null;
  return (
    <HomePage
      side={side}
      onArrange={c.arrange_home}
      toolbar={<UndoRedoButtons {...undo_buttons(win, side)} />}
      go={c.go_to}
      onAdd={c.capture_home}
      captureRef={win.dom.capture}
      phone={is_phone}
      {...frame}
      groups={<GroupsPane win={win} />}
    />
  );
}

export function MainWindow({ win: given }) {
  const made = useRef(null);
  if (!made.current) made.current = given ?? make_main_window();
  const win = made.current;
  const c = win.controller;
  const { welcome, home } = use_store(win.store, ['welcome', 'home']);
  const text_size = use_text_size();

  useEffect(() => c.start(), [c]);

  use_keyboard({
    capture: () => win.dom.capture.current?.focus(),
    search: () => win.dom.search.current?.focus(),
    undo: c.undo_change,
    redo: c.redo_change,
    today: c.today_key,
    escape: c.close_editor,
    text_size: text_size.change,
  });
  use_phone_window({
    mainRef: win.dom.main,
    homeShown: home,
    goHome: c.go_home,
    openTask: c.open_task,
  });
  use_click_away(
    () => win.store.get().selected !== null,
    () => {
      // A field of the editor saves as it is left. A field the press went on to (the capture
      // box) keeps the focus, and what is typed next goes into it.
      const active = document.activeElement;
      if (in_panel(active)) active.blur();
      c.close_editor();
    },
  );

  if (welcome) {
    return (
      <div class="app phone">
        <PhoneWelcome
          onDone={() => {
            c.set({ welcome: false });
            c.refresh_view();
          }}
          onSkip={() => {
            write_pref('welcome-skipped', '1');
            c.set({ welcome: false });
          }}
        />
      </div>
    );
  }

  return (
    <div class={is_phone ? 'app phone' : 'app'}>
      <IconSymbols />
      <SyncWatcher status={c.status} onRemote={c.refresh_view} />
      <SidebarPane win={win} />
      <main class={`main${home ? ' main-home' : ''}`} ref={win.dom.main}>
        {home ? <HomePane win={win} /> : <MainPane win={win} />}
        {is_phone && !home && (
          <button class="home-foot" onClick={c.go_home}>
            {'‹ '}
            <HomeIcon />
            {' Home'}
          </button>
        )}
      </main>
      <WindowLayers win={win} textSize={text_size} />
    </div>
  );
}
