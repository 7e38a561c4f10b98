// The main window: sidebar, header, the shown list, toasts and the error line. It owns the
// navigation, re-reads what it shows after every change (`run_change`), and keeps the page's
// own undo history beside the backend's so that undo and redo lead back to the change.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { app_version, error_text, invoke, listen } from '../../bridge/shell.js';
import { local_today } from '../../lib/dates.js';
import {
  can_reorder, capture_placement, has_capture_box, is_list_kind, list_key, nav_equal, read_nav, sort_list_key,
} from '../../lib/nav.js';
import { place_of_change, home_view_of_task } from '../../lib/places.js';
import { read_pref, write_pref } from '../../lib/prefs.js';
import { is_phone } from '../../lib/phone.js';
import { import_summary } from '../../lib/import_rules.js';
import { sort_names, sort_options, sort_rows, write_sort } from '../../lib/sort.js';
import {
  after_redo, after_undo, make_history, pop_redo_place, record_change, record_sort, redo_sort, top, undo_sort,
} from '../../lib/undo_history.js';
import { find_item, view_title, VIEW_HINTS } from '../../lib/view_texts.js';
import { date_key, day_heading, read_sched_calendar, write_sched_view } from '../../lib/calendar.js';
import { HomePage } from '../home/HomePage.jsx';
import { MonthCalendar } from '../home/MonthCalendar.jsx';
import { PinHome } from '../home/PinHome.jsx';
import { ItemHeader, ProjectHeader } from '../projects/ProjectHeader.jsx';
import { ProjectsView } from '../projects/ProjectsView.jsx';
import { SideGroups } from '../projects/SideGroups.jsx';
import { TitleEdit } from '../projects/TitleEdit.jsx';
import { WeeklyReview } from '../review/WeeklyReview.jsx';
import { HelpCard, has_help_card } from '../HelpCard.jsx';
import { HowBrindoDialog } from '../HowBrindoDialog.jsx';
import { IconPicker } from '../IconPicker.jsx';
import { draw_today_badge } from '../../bridge/badge.js';
import { set_icon_map } from '../../lib/icons.js';
import { RowMenu } from '../list/RowMenu.jsx';
import { TaskList } from '../list/TaskList.jsx';
import { TaskEditor } from '../editor/TaskEditor.jsx';
import { SortControl, change_sort, on_sort_changed, use_sort } from '../SortControl.jsx';
import { ErrorLine, ToastBox, toast_duration } from '../Toasts.jsx';
import { ImportDialog } from '../import/ImportDialog.jsx';
import { SettingsMenu } from '../settings/SettingsMenu.jsx';
import { PhoneWelcome } from '../settings/PhoneWelcome.jsx';
import { SyncDot } from '../settings/SyncPanel.jsx';
import { UpdateDot } from '../settings/UpdatePanel.jsx';
import { SyncWatcher } from '../settings/sync_state.js';
import { use_text_size } from '../settings/TextSize.jsx';
import { JoinPanel } from '../share/JoinPanel.jsx';
import { GivenToPicker } from '../share/GivenToPicker.jsx';
import { SharePanel } from '../share/SharePanel.jsx';
import { SiriDialog } from '../SiriDialog.jsx';
import { CaptureBox, RemindersShowBar } from './CaptureBox.jsx';
import { Header, UndoRedoButtons } from './Header.jsx';
import { PhoneHeader } from './PhoneHeader.jsx';
import { ScheduledSwitch } from './ScheduledSwitch.jsx';
import { Sidebar } from './Sidebar.jsx';
import { use_keyboard, use_click_away } from './window_input.js';
import { use_phone_window } from './phone_window.js';
import { HomeIcon } from '../icons.jsx';

const ITEM_KINDS = ['project', 'area', 'context'];
// The phone shows its own bar over a list in place of the desktop header.
const ViewHeader = is_phone ? PhoneHeader : Header;

// Home shows at start unless "Open the app at" is the last view and Home was not showing.
function read_home_flag() {
  try {
    const open_at = globalThis.localStorage.getItem('brindo.openAt');
    return open_at !== 'last' || globalThis.localStorage.getItem('brindo.home') === '1';
  } catch {
    return true;
  }
}

export function MainWindow() {
  const [nav, set_nav_state] = useState(() => read_nav(read_pref('brindo.nav')));
  const [home, set_home_state] = useState(read_home_flag);
  const [sched_calendar, set_sched_calendar] = useState(read_sched_calendar);
  const [cal_day, set_cal_day] = useState(null);
  const [side, set_side] = useState(null);
  const [rows, set_rows] = useState([]);
  const [rows_key, set_rows_key] = useState('');
  const [completed, set_completed] = useState([]);
  const [project, set_project] = useState(null);
  const [selected, set_selected] = useState(null);
  const [reveal, set_reveal] = useState(null);
  const [refreshes, set_refreshes] = useState(0);
  const [show_completed, set_show_completed] = useState(() => read_pref('brindo.showCompleted') === '1');
  const [help, set_help] = useState(false);
  const [how, set_how] = useState(false);
  const [menu, set_menu] = useState(null);
  const [search, set_search] = useState('');
  const [toast, set_toast] = useState(null);
  const [error, set_error] = useState(null);
  const [version, set_version] = useState('');
  const [settings, set_settings] = useState(false);
  const [import_from, set_import_from] = useState(null);
  const [siri, set_siri] = useState(false);
  const [welcome, set_welcome] = useState(false);
  const text_size = use_text_size();
  const [, set_history_changes] = useState(0);

  // The latest state for the asynchronous steps, which outlive the render that started them.
  const cur = useRef(null);
  if (!cur.current) {
    cur.current = { nav, home, selected: null, rows: [], history: make_history(), reveals: 0, toast_timer: 0 };
  }
  const w = cur.current;
  const history_changed = () => set_history_changes((n) => n + 1);
  const main_ref = useRef(null);
  const capture_ref = useRef(null);
  const search_ref = useRef(null);

  const show_error = (e) => set_error(error_text(e));

  function show_toast(next) {
    clearTimeout(w.toast_timer);
    set_toast(next);
    w.toast_timer = setTimeout(() => set_toast(null), toast_duration(next));
  }

  function select(id) {
    const was = w.selected;
    w.selected = id ?? null;
    set_selected(w.selected);
    return was;
  }

  function close_editor() {
    if (select(null) !== null) refresh_view();
  }

  function reveal_task(id, flash) {
    w.reveals += 1;
    set_reveal({ id, flash, n: w.reveals });
  }

  async function refresh_view() {
    const shown = w.nav;
    try {
      const fresh = await api.sidebar();
      w.side = fresh;
      set_side(fresh);
      draw_today_badge(fresh.counts.today);
      if (is_list_kind(shown.kind)) {
        let list = await api.view(shown);
        const keep = w.selected;
        if (keep && !list.some((row) => row.id === keep)) {
          const at = w.rows.findIndex((row) => row.id === keep);
          if (at >= 0) {
            const detail = await api.task(keep).catch(() => null);
            if (detail) list = [...list.slice(0, at), detail.row, ...list.slice(at)];
          }
        }
        if (nav_equal(shown, w.nav)) {
          w.rows = list;
          set_rows(list);
          set_rows_key(list_key(shown));
        }
        const done = await api.completed(shown);
        if (nav_equal(shown, w.nav)) set_completed(done);
      }
      if (shown.kind === 'project') {
        const record = await api.project(shown.id);
        if (nav_equal(shown, w.nav)) set_project(record);
      }
      set_refreshes((n) => n + 1);
      return fresh;
    } catch (e) {
      if (ITEM_KINDS.includes(shown.kind)) set_nav({ kind: 'inbox' });
      else show_error(e);
      return null;
    }
  }

  // Every change of nav is stored and re-read; the help card closes with a new list.
  function set_nav(next) {
    if (list_key(next) !== list_key(w.nav)) set_help(false);
    w.nav = next;
    set_nav_state(next);
    write_pref('brindo.nav', JSON.stringify(next));
    if (main_ref.current) main_ref.current.scrollTop = 0;
    return refresh_view();
  }

  function set_home(next) {
    if (w.home !== next && main_ref.current) main_ref.current.scrollTop = 0;
    w.home = next;
    set_home_state(next);
    write_pref('brindo.home', next ? '1' : '0');
  }

  function go_to(next) {
    select(null);
    set_home(false);
    return set_nav(next);
  }

  function go_home() {
    document.activeElement?.blur?.();
    select(null);
    set_home(true);
    return refresh_view();
  }

  async function run_change(change, options = {}) {
    // Where the change is made, taken before the user can move on while it runs.
    const place = { nav: w.nav, item: w.selected, task: options.task ?? w.selected ?? null, home: w.home };
    try {
      const before = (await api.sidebar()).last_seq;
      await change();
      const fresh = await refresh_view();
      if (fresh && fresh.last_seq === before) return false;
      api.syncSoon().catch(() => {});
      record_change(w.history, fresh?.undo_id, place);
      history_changed();
      if (options.say) show_toast({ text: options.say, action: 'undo', say: true });
      else if (fresh?.undo) show_toast({ text: fresh.undo, action: 'undo' });
      return true;
    } catch (e) {
      show_error(e);
      return false;
    }
  }

  const here = () => ({ nav: w.nav, home: w.home });

  // Registers the program with the Claude desktop app, unless it is already there.
  async function connect_assistant() {
    try {
      const already = await invoke('claude_connected');
      if (!already) await invoke('claude_connect');
      show_toast({
        text: `${already ? 'Already connected. ' : 'Connected. '}Restart the Claude app, then ask it things like "What's on my Today list?"`,
      });
    } catch (e) {
      show_error(e);
    }
  }

  // The menu closes before any of its actions runs.
  const from_menu = (action) => () => {
    set_settings(false);
    action();
  };

  async function go_to_place(place) {
    if (place?.home) {
      if (w.home) await refresh_view();
      else go_home();
    } else if (place && !nav_equal(place.nav, w.nav)) {
      set_home(false);
      set_nav(place.nav);
    } else {
      if (place) set_home(false);
      await refresh_view();
    }
    if (place && !place.home) {
      select(place.item);
      if (place.task) reveal_task(place.task, true);
    }
    const fresh = await api.sidebar();
    w.side = fresh;
    set_side(fresh);
    return fresh;
  }

  // Undo and redo of a sort change: the list takes `sort` again, in the view where it was set.
  function back_to_sort(entry, sort, toast) {
    history_changed();
    write_sort(entry.change.list, sort);
    if (!nav_equal(entry.nav, w.nav)) go_to(entry.nav);
    show_toast(toast);
  }

  async function undo_change() {
    try {
      const h = (await api.sidebar()).undo_id;
      const entry = top(w.history.undo);
      if (entry && entry.kind === 'sort') {
        undo_sort(w.history);
        return back_to_sort(entry, entry.change.prev, { text: 'Undid: Sort', action: 'undo', redo: true });
      }
      const label = await api.undo();
      let place = null;
      if (label) {
        if (h) place = w.history.places.get(h) ?? (await place_of_change(api, h, here()));
        after_undo(w.history, h, place);
        history_changed();
      }
      await go_to_place(place);
      show_toast(label ? { text: `Undid: ${label}`, action: 'undo', redo: true, say: true } : { text: 'Nothing to undo' });
    } catch (e) {
      show_error(e);
    }
  }

  async function redo_change() {
    try {
      const entry = top(w.history.redo);
      if (entry && entry.kind === 'sort') {
        redo_sort(w.history);
        return back_to_sort(entry, entry.change.next, { text: 'Redid: Sort', action: 'undo' });
      }
      const label = await api.redo();
      let place = null;
      if (label) {
        place = pop_redo_place(w.history);
        if (!place) place = await place_of_change(api, (await api.sidebar()).undo_id, here());
      }
      const fresh = await go_to_place(place);
      if (label && fresh?.undo_id) {
        after_redo(w.history, fresh.undo_id, place);
        history_changed();
      }
      show_toast(
        label ? { text: `Redid: ${label}`, say: true, action: fresh?.undo ? 'undo' : undefined } : { text: 'Nothing to redo' },
      );
    } catch (e) {
      show_error(e);
    }
  }

  async function open_task(id) {
    try {
      const detail = await api.task(id);
      const to = await home_view_of_task(api, detail.row);
      await go_to_place({ nav: to, item: id, task: id, home: false });
    } catch {
      // a task that cannot be read is not opened
    }
  }

  const today = side?.today ?? local_today();

  function toggle_today(row) {
    return run_change(() => api.updateTask(row.id, { my_day: row.my_day === today ? null : today }), { task: row.id });
  }

  async function move_to(id, target) {
    const stored = await run_change(() => api.moveTask(id, target), { task: id });
    if (!stored) show_toast({ text: 'Already there, nothing changed' });
  }

  async function make_project(id) {
    let project = null;
    await run_change(async () => {
      project = await api.taskToProject(id);
    }, { task: id });
    if (project) go_to({ kind: 'project', id: project });
  }

  async function drop_project_into(project, target) {
    if (project === target) return;
    await run_change(() => api.projectInto(project, target));
    if (w.nav.kind === 'project' && w.nav.id === project) go_to({ kind: 'project', id: target });
  }

  async function delete_project(id) {
    await run_change(() => api.deleteItem('project', id));
    if (!w.home && w.nav.kind === 'project' && w.nav.id === id) go_to({ kind: 'projects' });
  }

  // A project, context or area swiped away in the lists; its own view, when shown, is left.
  async function delete_swiped(item_kind, id) {
    if (item_kind === 'project') return delete_project(id);
    await run_change(() => api.deleteItem(item_kind, id));
    if (!w.home && w.nav.kind === item_kind && w.nav.id === id) go_to({ kind: 'next' });
  }

  const projects_mine = () => change_sort('projects', { by: 'mine', rev: false });
  const arrange_home = (cards, label) => run_change(() => api.setHome(cards, label));

  // What the sidebar does with dropped tasks and projects.
  const drops = {
    task: (id, target) => {
      if (target.kind === 'starred') return run_change(() => api.updateTask(id, { important: true }), { task: id });
      return move_to(id, target.id ? { kind: target.kind, id: target.id } : { kind: target.kind });
    },
    project_into: drop_project_into,
    reorder_projects: (ids) => {
      projects_mine();
      return run_change(() => api.reorderProjects(ids));
    },
  };

  // The list's sort, its changes recorded for undo.
  const [sort, set_sort] = use_sort(sort_list_key(nav));
  const [projects_sort, set_projects_sort] = use_sort('projects');
  useEffect(
    () =>
      on_sort_changed((change) => {
        record_sort(w.history, change, w.nav);
        history_changed();
        show_toast({ text: `Sort: ${sort_names[change.next.by]}`, action: 'undo' });
      }),
    [],
  );

  // Start: the version, the listeners, the day check, the tapped task and the first read.
  useEffect(() => {
    app_version().then(set_version, () => {});
    const stops = [
      listen('open-task', ({ payload }) => open_task(payload)),
      listen('captured', () => refresh_view()),
      ];
    let seen_day = local_today();
    const day_check = setInterval(() => {
      if (local_today() !== seen_day) {
        seen_day = local_today();
        refresh_view();
      }
    }, 60000);
    const tapped = is_phone
      ? 0
      : setTimeout(() => {
          api.takeTapped().then((id) => id && open_task(id), () => {});
        }, 700);
    refresh_view();
    // A phone that does not sync yet starts on the welcome screen, unless it was skipped.
    if (is_phone && read_pref('welcome-skipped') !== '1') {
      api.syncInfo().then((info) => !info.enabled && set_welcome(true), () => {});
    }
    return () => {
      clearInterval(day_check);
      clearTimeout(tapped);
      for (const stop of stops) stop.then((f) => f());
    };
  }, []);

  use_keyboard({
    capture: () => capture_ref.current?.focus(),
    search: () => search_ref.current?.focus(),
    undo: undo_change,
    redo: redo_change,
    today: () => {
      const row = w.rows.find((r) => r.id === w.selected);
      if (row && row.status === 'open') toggle_today(row);
    },
    escape: close_editor,
    text_size: text_size.change,
  });
  use_phone_window({ mainRef: main_ref, homeShown: home, goHome: go_home, openTask: open_task });
  use_click_away(() => w.selected !== null, () => {
    document.activeElement?.blur?.();
    close_editor();
  });

  // The chosen icons follow every sidebar read.
  useMemo(() => set_icon_map(side), [side]);

  // The shown view.
  const kind = nav.kind;
  const sorted_rows = useMemo(() => sort_rows(rows, sort), [rows, sort]);
  const sorted_completed = useMemo(() => sort_rows(completed, sort), [completed, sort]);
  const item = find_item(side, nav);
  const hide = useMemo(
    () => ({
      area: kind === 'next' || kind === 'area' || kind === 'project',
      project: kind === 'project',
      context: kind === 'context' ? item?.name : undefined,
      today: kind === 'today',
    }),
    [kind, item?.name],
  );
  const card = has_help_card(kind);
  const undo_label = side?.undo ?? null;
  const can_undo = !!undo_label || top(w.history.undo)?.kind === 'sort';
  const { options, fixed } = sort_options(kind);
  const plain_title = view_title(nav, side, project);
  const title = item ? <TitleEdit value={item.name} onSave={(name) => rename_item(kind, item.id, name)} /> : plain_title;
  const in_calendar = kind === 'scheduled' && sched_calendar;
  const shown_day = cal_day ?? today;
  const on_day = (rows_of_view) => (in_calendar ? rows_of_view.filter((row) => date_key(row) === shown_day) : rows_of_view);
  const sorted_projects = useMemo(() => sort_rows(side?.projects || [], projects_sort), [side, projects_sort]);
  const undo_buttons = { undoLabel: undo_label, canUndo: can_undo, onUndo: undo_change, onRedo: redo_change };
  const pin = (key, name) => <PinHome cardKey={key} name={name} side={side} onArrange={arrange_home} />;

  function rename_item(item_kind, id, name) {
    return run_change(() => (item_kind === 'project' ? api.updateProject(id, { title: name }) : api.rename(item_kind, id, name)));
  }

  async function delete_item(item_kind, id) {
    await run_change(() => api.deleteItem(item_kind, id));
    go_to({ kind: 'next' });
  }

  const task_editor = (id) => (
    <TaskEditor
      key={id}
      inline={!is_phone}
      sheet={is_phone}
      id={id}
      refreshKey={refreshes}
      side={side}
      act={run_change}
      makeProject={make_project}
      close={() => {
        close_editor();
        reveal_task(id, false);
      }}
      onDeleted={close_editor}
      givenTo={(props) => <GivenToPicker {...props} />}
    />
  );

  const list_callbacks = {
    onSelect: (id) => (w.selected === id ? close_editor() : select(id)),
    onComplete: (id) => run_change(() => api.complete(id), { task: id }),
    onReopen: (id) => run_change(() => api.reopen(id), { task: id }),
    onStar: (row) => run_change(() => api.updateTask(row.id, { important: !row.important }), { task: row.id }),
    onToday: toggle_today,
    onLater: (row) => run_change(() => api.updateTask(row.id, { later: row.up ? 1 : 0 }), { task: row.id }),
    onDelete: (row) => run_change(() => api.deleteTask(row.id), { task: row.id }),
    onInto: (id, target) => run_change(() => api.taskInto(id, target), { task: target }),
    onReorder: can_reorder(kind)
      ? (ids) => {
          change_sort(sort_list_key(w.nav), { by: 'mine', rev: false });
          return run_change(() => (kind === 'today' ? api.reorderToday(ids) : api.reorder(ids)));
        }
      : undefined,
    onMenu: (row, x, y) => set_menu({ row, x, y }),
    onToggleCompleted: () => {
      write_pref('brindo.showCompleted', show_completed ? '0' : '1');
      set_show_completed(!show_completed);
    },
  };

  // What the sidebar and the phone's Home both carry: the search, the gear and its dots.
  const frame = {
    search,
    setSearch: set_search,
    onSettings: () => set_settings(true),
    gearMarks: (
      <>
        <UpdateDot />
        <SyncDot />
      </>
    ),
  };
  const side_groups = side && (
    <SideGroups
      side={side}
      nav={home ? { kind: 'home' } : nav}
      go={go_to}
      projects={sorted_projects}
      projectsShown={!home && kind === 'projects'}
      act={run_change}
      drops={drops}
      onDelete={delete_swiped}
    />
  );

  if (welcome) {
    return (
      <div class="app phone">
        <PhoneWelcome
          onDone={() => {
            set_welcome(false);
            refresh_view();
          }}
          onSkip={() => {
            write_pref('welcome-skipped', '1');
            set_welcome(false);
          }}
        />
      </div>
    );
  }

  return (
    <div class={is_phone ? 'app phone' : 'app'}>
      <SyncWatcher onRemote={refresh_view} />
      <Sidebar
        side={side}
        nav={nav}
        home={home}
        go={go_to}
        goHome={go_home}
        {...frame}
        searchRef={search_ref}
        drops={drops}
        groups={is_phone ? null : side_groups}
      />
      <main class={`main${home ? ' main-home' : ''}`} ref={main_ref}>
        {home && side && (
          <HomePage
            side={side}
            onArrange={arrange_home}
            toolbar={<UndoRedoButtons {...undo_buttons} />}
            go={go_to}
            onAdd={(text) => run_change(() => api.capture(text, {}), { say: `Added to the Inbox: ${text}` })}
            captureRef={capture_ref}
            phone={is_phone}
            {...frame}
            groups={side_groups}
          />
        )}
        {!home && (
          <>
            <ViewHeader
              kind={kind}
              title={title}
              icon={
                item ? (
                  <IconPicker
                    kind={kind}
                    id={item.id}
                    name={item.name}
                    icon={item.icon}
                    onPick={(icon) => run_change(() => api.setIcon(kind, item.id, icon))}
                  />
                ) : null
              }
              hint={side ? VIEW_HINTS[kind] : null}
              hasHelp={card}
              helpOpen={help}
              onHelp={() => set_help(!help)}
              sortControl={
                <>
                  {kind === 'scheduled' && (
                    <ScheduledSwitch
                      calendar={sched_calendar}
                      onChange={(calendar) => {
                        write_sched_view(calendar);
                        set_sched_calendar(calendar);
                      }}
                    />
                  )}
                  {kind !== 'review' && !in_calendar && (
                    <SortControl sort={sort} onChange={set_sort} options={options} fixed={fixed} />
                  )}
                </>
              }
              undo={undo_buttons}
              onHome={go_home}
            />
            {side && item && kind !== 'project' && (
              <ItemHeader kind={kind} pin={pin(`${kind}:${item.id}`, item.name)} onDelete={() => delete_item(kind, item.id)} />
            )}
            {side && kind === 'project' && project?.id === nav.id && (
              <ProjectHeader
                project={project}
                pin={pin(`project:${project.id}`, project.title)}
                areas={side.areas || []}
                act={run_change}
                goProjects={() => go_to({ kind: 'projects' })}
                share={<SharePanel projectId={project.id} fresh={project} onChanged={refresh_view} />}
              />
            )}
            {help && card && <HelpCard kind={kind} onClose={() => set_help(false)} onHowBrindo={() => set_how(true)} />}
            {side && kind === 'reminders' && (
              <RemindersShowBar show={side.reminders_show} onChange={(show) => run_change(() => api.setRemindersShow(show))} />
            )}
            {has_capture_box(kind) && (
              <CaptureBox
                inbox={kind === 'inbox'}
                inputRef={capture_ref}
                onCapture={(text) => run_change(() => api.capture(text, capture_placement(w.nav, today)))}
              />
            )}
            {side && kind === 'projects' && (
              <ProjectsView
                side={side}
                projects={sorted_projects}
                onDragged={projects_mine}
                go={go_to}
                act={run_change}
                onDelete={delete_project}
                helpShown={help}
                onHowBrindo={() => set_how(true)}
                join={
                  <JoinPanel
                    onJoined={async (id) => {
                      await refresh_view();
                      go_to({ kind: 'project', id });
                    }}
                  />
                }
              />
            )}
            {side && kind === 'review' && <WeeklyReview side={side} go={go_to} />}
            {in_calendar && (
              <>
                <MonthCalendar
                  rows={sorted_rows}
                  today={today}
                  day={shown_day}
                  onDay={(day) => {
                    set_cal_day(day);
                    close_editor();
                  }}
                  onOpen={(id, day) => {
                    set_cal_day(day);
                    select(id);
                  }}
                />
                <h2 class="sched-day-head">
                  {day_heading(shown_day)}
                  {shown_day === today && <span class="muted"> (today)</span>}
                </h2>
              </>
            )}
            {is_list_kind(kind) && (
              <TaskList
                listKey={list_key(nav)}
                shownKey={rows_key}
                rows={on_day(sorted_rows)}
                completed={on_day(sorted_completed)}
                today={today}
                selected={selected}
                reveal={reveal}
                groupBy={kind === 'next' ? 'area' : kind === 'area' ? 'list' : undefined}
                doneMode={kind === 'logbook' ? 'always' : 'toggle'}
                showCompleted={show_completed}
                hide={hide}
                empty={
                  in_calendar
                    ? 'Nothing on this day.'
                    : card && !help
                      ? <HelpCard kind={kind} onHowBrindo={() => set_how(true)} />
                      : 'Nothing here.'
                }
                editor={side ? task_editor : undefined}
                {...list_callbacks}
              />
            )}
            {is_phone && has_capture_box(kind) && !selected && (
              <div class="tap-to-add" aria-hidden="true" onClick={() => capture_ref.current?.focus()} />
            )}
          </>
        )}
        {is_phone && !home && (
          <button class="home-foot" onClick={go_home}>
            {'‹ '}
            <HomeIcon />
            {' Home'}
          </button>
        )}
      </main>
      <ToastBox toast={toast} onUndo={undo_change} onRedo={redo_change} onClose={() => set_toast(null)} />
      <ErrorLine error={error} onClear={() => set_error(null)} />
      {how && <HowBrindoDialog onClose={() => set_how(false)} />}
      {siri && <SiriDialog onClose={() => set_siri(false)} />}
      {settings && (
        <SettingsMenu
          onClose={() => set_settings(false)}
          onChanged={refresh_view}
          version={version}
          textSize={text_size}
          onImport={from_menu(() => set_import_from('mstodo'))}
          onImportGoogle={from_menu(() => set_import_from('google'))}
          onImportApple={from_menu(() => set_import_from('apple'))}
          onConnectClaude={from_menu(connect_assistant)}
          onHowBrindo={from_menu(() => set_how(true))}
          onHowSiri={from_menu(() => set_siri(true))}
        />
      )}
      {import_from && (
        <ImportDialog
          key={import_from}
          from={import_from}
          onClose={() => set_import_from(null)}
          onDone={async (report) => {
            set_import_from(null);
            await refresh_view();
            show_toast({ text: import_summary(report), action: 'undo', say: true });
          }}
        />
      )}
      {menu && (
        <RowMenu
          key={`${menu.row.id}:${menu.x}:${menu.y}`}
          row={menu.row}
          x={menu.x}
          y={menu.y}
          side={side}
          close={() => set_menu(null)}
          move={(target) => move_to(menu.row.id, target)}
          into={(target) => run_change(() => api.taskInto(menu.row.id, target), { task: target })}
          other={{
            open: () => select(menu.row.id),
            complete: () =>
              run_change(() => (menu.row.status === 'open' ? api.complete(menu.row.id) : api.reopen(menu.row.id)), {
                task: menu.row.id,
              }),
            project: () => make_project(menu.row.id),
            later: () => list_callbacks.onLater(menu.row),
            remove: () => run_change(() => api.deleteTask(menu.row.id), { task: menu.row.id }),
          }}
        />
      )}
    </div>
  );
}
