// The main area when Home is not shown: the header, the item headers, the help card, the
// Reminders options, the capture box, and the view itself (a task list, the Projects view, the
// Weekly Review or the Scheduled calendar).
import { useMemo } from 'preact/hooks';
import { has_capture_box, is_list_kind, sort_list_key } from '../../lib/nav.js';
import { is_phone } from '../../lib/phone.js';
import { sort_options, sort_rows } from '../../lib/sort.js';
import { find_item, view_title, VIEW_HINTS } from '../../lib/view_texts.js';
import { PinHome } from '../home/PinHome.jsx';
import { HelpCard, has_help_card } from '../HelpCard.jsx';
import { IconPicker } from '../IconPicker.jsx';
import { ItemHeader, ProjectHeader } from '../projects/ProjectHeader.jsx';
import { ProjectsView } from '../projects/ProjectsView.jsx';
import { TitleEdit } from '../projects/TitleEdit.jsx';
import { WeeklyReview } from '../review/WeeklyReview.jsx';
import { JoinPanel } from '../share/JoinPanel.jsx';
import { SharePanel } from '../share/SharePanel.jsx';
import { SortControl, use_sort } from '../SortControl.jsx';
import { CaptureBox, RemindersShowBar } from './CaptureBox.jsx';
import { Header } from './Header.jsx';
import { PhoneHeader } from './PhoneHeader.jsx';
import { ScheduledSwitch } from './ScheduledSwitch.jsx';
import { ShownList } from './ShownList.jsx';
import { use_store } from '../use_store.js';

// The phone shows its own bar over a list in place of the desktop header.
const ViewHeader = is_phone ? PhoneHeader : Header;

// The active projects in the order of the projects sort, as the sidebar and Home show them.
export function use_sorted_projects(win, side) {
  const [sort] = use_sort(win.controller.sorts, 'projects');
  return useMemo(() => sort_rows(side?.projects || [], sort), [side, sort]);
}

export function undo_buttons(win, side) {
  const c = win.controller;
  const label = c.undo_label(side);
  return {
    undoLabel: label,
    canUndo: !!label || c.history.undo.at(-1)?.kind === 'sort',
    onUndo: c.undo_change,
    onRedo: c.redo_change,
  };
}

const SHOWN = ['nav', 'side', 'project', 'help', 'sched_calendar', 'history_n'];

export function MainPane({ win }) {
  const s = use_store(win.store, SHOWN);
  const c = win.controller;
  const { nav, side, project } = s;
  const kind = nav.kind;
  const [sort, set_sort] = use_sort(c.sorts, sort_list_key(nav));
  const sorted_projects = use_sorted_projects(win, side);
  const item = find_item(side, nav);
  const card = has_help_card(kind);
  const { options, fixed } = sort_options(kind);
  const title = item ? (
    <TitleEdit value={item.name} onSave={(name) => c.rename_item(kind, item.id, name)} />
  ) : (
    view_title(nav, side, project)
  );
  const in_calendar = kind === 'scheduled' && s.sched_calendar;
  const pin = (key, name) => <PinHome cardKey={key} name={name} side={side} onArrange={c.arrange_home} />;
  const how = () => c.set({ how: true });

  return (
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
              onPick={(icon) => c.set_icon(kind, item.id, icon)}
            />
          ) : null
        }
        hint={side ? VIEW_HINTS[kind] : null}
        hasHelp={card}
        helpOpen={s.help}
        onHelp={() => c.set({ help: !s.help })}
        sortControl={
          <>
            {kind === 'scheduled' && (
              <ScheduledSwitch
                calendar={s.sched_calendar}
                onChange={(calendar) => c.set({ sched_calendar: calendar })}
              />
            )}
            {kind !== 'review' && !in_calendar && (
              <SortControl sort={sort} onChange={set_sort} options={options} fixed={fixed} />
            )}
          </>
        }
        undo={undo_buttons(win, side)}
        onHome={c.go_home}
      />
      {side && item && kind !== 'project' && (
        <ItemHeader
          kind={kind}
          pin={pin(`${kind}:${item.id}`, item.name)}
          onDelete={() => c.delete_item(kind, item.id)}
        />
      )}
      {side && kind === 'project' && project?.id === nav.id && (
        <ProjectHeader
          project={project}
          pin={pin(`project:${project.id}`, project.title)}
          areas={side.areas || []}
          act={c.run_change}
          goProjects={() => c.go_to({ kind: 'projects' })}
          share={<SharePanel projectId={project.id} fresh={project} onChanged={c.refresh_view} />}
        />
      )}
      {s.help && card && <HelpCard kind={kind} onClose={() => c.set({ help: false })} onHowBrindo={how} />}
      {side && kind === 'reminders' && <RemindersShowBar show={side.reminders_show} onChange={c.set_reminders_show} />}
      {has_capture_box(kind) && (
        <CaptureBox inbox={kind === 'inbox'} inputRef={win.dom.capture} onCapture={c.capture} />
      )}
      {side && kind === 'projects' && (
        <ProjectsView
          side={side}
          projects={sorted_projects}
          onDragged={c.projects_mine}
          go={c.go_to}
          act={c.run_change}
          onDelete={c.delete_project}
          helpShown={s.help}
          onHowBrindo={how}
          join={
            <JoinPanel
              onJoined={async (id) => {
                await c.refresh_view();
                c.go_to({ kind: 'project', id });
              }}
            />
          }
        />
      )}
      {side && kind === 'review' && <WeeklyReview side={side} go={c.go_to} />}
      {is_list_kind(kind) && <ShownList win={win} />}
      {is_phone && has_capture_box(kind) && !s.selected && (
        <div class="tap-to-add" aria-hidden="true" onClick={() => win.dom.capture.current?.focus()} />
      )}
    </>
  );
}
