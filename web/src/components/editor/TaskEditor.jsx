// One task edited in full, under its row: header, quick bar, where it is filed, steps, notes
// with their links, attachments, history and footer. It reads the task with `task` after
// every refresh and changes it only through `act`; what is being typed survives a refresh, and
// a page loaded again after its web process died (resume.js) shows it again in its field, with
// the caret at its end, saved only when the field is left as always. What was typed is kept
// until the change that saves it has been answered.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { candidate_parents } from '../../lib/editor.js';
import { forget_draft, read_draft, write_draft } from '../../lib/resume.js';
import {
  is_fresh,
  is_row_key,
  mark_fresh,
  take_focus_title,
  take_typed_ahead,
  unmark_fresh,
} from '../../lib/focus_title.js';
import { SortControl, use_sort } from '../SortControl.jsx';
import { use_changed_lately } from '../changed_lately.js';
import { put_back, typed_back } from '../typed_back.js';
import { use_ticking } from '../use_ticking.js';
import { Files, Footer, History, NoteLinks } from './EditorParts.jsx';
import { FileItInMenu } from './FileItInMenu.jsx';
import { use_file_adding } from './file_adding.jsx';
import { QuickBar } from './QuickBar.jsx';
import { SharedBar, SheetBar, Viewer } from './SheetParts.jsx';
import { use_pull_to_close } from './sheet_pull.js';
import { Steps } from './Steps.jsx';
import { WhereRow } from './WhereRow.jsx';
import { fit_changed, fit_height, grow } from './popover.js';
import { keep_in_view } from './reveal.js';

// The field typed in before the page was loaded again, for the first editor of its task; a
// text kept later while its change goes out is not offered to an editor opened meanwhile.
let start_draft = read_draft();
function take_start_draft(id) {
  const kept = start_draft?.task === id ? start_draft : null;
  if (kept) start_draft = null;
  return kept;
}

const focused_has = (cls) => !!document.activeElement?.classList?.contains(cls);

// Puts `text` at the caret of the field `el` as if typed there: its input handler takes it.
function type_into(el, text) {
  el.setRangeText(text, el.selectionStart, el.selectionEnd, 'end');
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

// Whether `values` are those of the last drawing, one by one (none before the first).
function use_unchanged(values) {
  const last = useRef(null);
  const same = last.current?.length === values.length && values.every((value, i) => value === last.current[i]);
  last.current = values;
  return same;
}

export function TaskEditor(props) {
  const {
    id,
    refreshKey,
    side,
    act,
    ticks,
    onCheck,
    sorts,
    makeProject,
    close,
    onDeleted,
    sheet = false,
    givenTo,
    shared,
    onAttached,
    placeholder,
    scrollIn = true,
  } = props;
  const [detail, set_detail] = useState(null);
  const [title, set_title] = useState('');
  const [notes, set_notes] = useState('');
  const [waiting, set_waiting] = useState('');
  const [history_open, set_history_open] = useState(false);
  const [file_menu, set_file_menu] = useState(null);
  const [parents, set_parents] = useState(() => new Map());
  const [viewing, set_viewing] = useState(null);
  const [steps_sort, set_steps_sort] = use_sort(sorts, 'steps');
  const ticking = use_ticking(ticks, id);
  // The check clears as its tick goes through (a daily task's for its next occurrence) under a
  // still pointer: a click then was meant for the tick.
  const check_shown = use_changed_lately(
    detail && `${detail.row.id} ${detail.row.status} ${detail.row.due} ${ticking}`,
  );
  const box = useRef(null);
  const title_ref = useRef(null);
  const notes_ref = useRef(null);
  const wanted = useRef('');
  // The field typed in before the page was loaded again, shown at the first read.
  const draft = useRef(undefined);
  if (draft.current === undefined) draft.current = take_start_draft(id);

  // Reads the task; typed fields keep their text while they have the focus.
  useEffect(() => {
    let live = true;
    api.task(id).then(
      (d) => {
        if (!live) return;
        set_detail(d);
        const typed = draft.current;
        if (typed?.field === 'title') set_title(typed.text);
        else if (!focused_has('detail-title')) set_title(d.row.title);
        if (typed?.field === 'notes') set_notes(typed.text);
        else if (document.activeElement !== notes_ref.current) set_notes(d.notes || '');
        if (typed?.field === 'waiting') set_waiting(typed.text);
        else if (!focused_has('waiting-on')) set_waiting(d.row.waiting_for || '');
      },
      () => {
        if (!live) return;
        if (draft.current) typed_back('editor');
        close();
      },
    );
    return () => {
      live = false;
    };
    // Read for each task and refresh; a failed read closes the editor it was made for.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, refreshKey]);

  // The candidate parents of an open task that does not repeat, read once per task and again
  // when the sidebar's active projects change (one was added, deleted, finished or made active),
  // not on every refresh.
  const eligible = !!detail && detail.row.status === 'open' && !detail.row.repeats;
  const latest_side = useRef(side);
  latest_side.current = side;
  const active_projects = (side?.projects || [])
    .filter((p) => p.status === 'active')
    .map((p) => p.id)
    .join(' ');
  useEffect(() => {
    set_parents(new Map());
    if (!eligible) return;
    const ask = `${id}:${Date.now()}`;
    wanted.current = ask;
    candidate_parents((view) => api.view(view), latest_side.current, id).then(
      (map) => wanted.current === ask && set_parents(map),
      () => {},
    );
    return () => {
      wanted.current = '';
    };
  }, [id, eligible, active_projects]);

  const { dropping, drops, on_paste, files_button } = use_file_adding({ id, act, sheet, box });
  const pull = use_pull_to_close(close);
  // Whether this drawing differs from the last only in the notes' text (a key typed there): what
  // the rest of the editor shows is drawn from these alone, so the last drawing's parts stand.
  const only_notes = use_unchanged([
    ...Object.keys(props),
    ...Object.values(props),
    detail,
    title,
    waiting,
    history_open,
    file_menu,
    parents,
    viewing,
    steps_sort,
    ticking,
    dropping,
  ]);
  const drawn = useRef(null);

  // The first drawing scrolls the editor into view whole, once, and again while it grows in its
  // first moments (its steps, the list around it making room for it), unless it stands where
  // it was before the page was loaded again.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || sheet || el.dataset.shown === '1') return;
    el.dataset.shown = '1';
    if (scrollIn) keep_in_view(el);
  });
  // Both fields fit their text at every drawing; after a key in the notes alone, only the notes,
  // if their input handler has not fitted them to this text already (each fitting lays the page
  // out).
  useLayoutEffect(() => {
    if (!only_notes) fit_height(title_ref.current);
    if (only_notes) fit_changed(notes_ref.current);
    else fit_height(notes_ref.current);
  });
  // A click on the row's title asked for the title field; a field typed in before the page was
  // loaded again takes the focus back.
  const read = !!detail;
  useLayoutEffect(() => {
    const typed = draft.current;
    if (read && typed) {
      draft.current = null;
      const el =
        { title: title_ref, notes: notes_ref }[typed.field]?.current ?? box.current?.querySelector('.waiting-on');
      typed_back('editor');
      if (!el) return write_draft(null);
      put_back(el);
      return;
    }
    const el = title_ref.current;
    if (el && take_focus_title()) {
      // Before the focus: the field's focus ends the holding of what was typed ahead.
      const ahead = take_typed_ahead();
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
      mark_fresh(el);
      if (ahead.text) type_into(el, ahead.text);
      // The Enter typed after it leaves the field, as the field's own Enter does: it saves.
      if (ahead.enter) el.blur();
    }
  }, [read]);

  const classes = sheet ? 'detail sheet' : `detail inline compact${dropping ? ' dropping' : ''}`;

  // Until the task is read, its row stays in the list rather than an empty frame.
  if (!detail) return placeholder ?? <div class={classes} ref={box} />;

  const row = detail.row;
  const today = side?.today;
  const change = (changes) => act(() => api.updateTask(id, changes), { task: id });
  // A field's text is kept as it is typed, for a page loaded again, until the field is left.
  const typing = (field) => (event) => write_draft({ task: id, field, text: event.currentTarget.value });
  // Leaving a field saves it when it changed; its kept text goes once that is stored. A save
  // that failed, or that the page's end cut off, leaves it kept: the page loaded next (the
  // program started again) offers it back in the field.
  const left = (field, text, changes) => {
    const kept = { task: id, field, text };
    if (!changes) return forget_draft(kept);
    change(changes).then(
      (stored) => stored !== null && forget_draft(kept),
      () => {},
    );
  };
  const into = async (target) => {
    await act(() => api.taskInto(id, target), { task: id });
    close();
  };
  const open_count = (detail.steps || []).filter((s) => !s.done).length;

  // Drawn afresh unless only the notes changed since the last drawing.
  if (!only_notes || !drawn.current) {
    drawn.current = {
      upper: (
        <>
          <div class="detail-head">
            <button
              type="button"
              class={`check big${row.status !== 'open' || ticking ? ' on' : ''}`}
              onClick={(event) => {
                if (check_shown.lately(event)) return;
                check_shown.mine();
                onCheck(row);
              }}
            >
              {row.status !== 'open' || ticking ? '✓' : ''}
            </button>
            <textarea
              ref={title_ref}
              rows={1}
              class="detail-title"
              title="Type to rename. Enter saves, Esc cancels."
              value={title}
              onInput={(event) => {
                unmark_fresh(event.currentTarget);
                grow(set_title)(event);
                typing('title')(event);
              }}
              onMouseDown={(event) => unmark_fresh(event.currentTarget)}
              onKeyDown={(event) => {
                const el = event.currentTarget;
                // Opened by a click on its row: the row's keys act until the user edits here.
                if (is_fresh(el) && is_row_key(event)) return;
                unmark_fresh(el);
                if (event.key === 'Enter') {
                  event.preventDefault();
                  el.blur();
                } else if (event.key === 'Escape') {
                  event.stopPropagation();
                  event.stopImmediatePropagation?.();
                  el.value = row.title;
                  set_title(row.title);
                  write_draft(null);
                  setTimeout(() => el.blur(), 0);
                }
              }}
              onBlur={(event) => {
                unmark_fresh(event.currentTarget);
                const typed = event.currentTarget.value;
                const text = typed.trim();
                left('title', typed, text && text !== row.title ? { title: text } : null);
              }}
            />
            <button
              type="button"
              class={`star${row.important ? ' on' : ''}`}
              title="Important"
              onClick={() => change({ important: !row.important })}
            >
              {row.important ? '★' : '☆'}
            </button>
            <button type="button" class="x" title="Close (Esc)" onClick={close}>
              ×
            </button>
          </div>
          <QuickBar
            detail={detail}
            side={side}
            today={today}
            sheet={sheet}
            change={change}
            toggle_context={(context, on) => act(() => api.setContext(id, context, on), { task: id })}
            add_context={(name) =>
              act(
                async () => {
                  const context = await api.createContext(name);
                  await api.setContext(id, context, true);
                },
                { task: id },
              )
            }
            files={files_button}
          />
          <div class="card steps-card">
            <div class="steps-head">
              <WhereRow
                row={row}
                side={side}
                parents={parents}
                change={change}
                into={into}
                moveArea={(project, area) => act(() => api.updateProject(project, { area_id: area }), { task: id })}
                openFileMenu={(x, y) => set_file_menu({ x, y })}
              />
              {open_count > 1 && (
                <SortControl
                  small
                  sort={steps_sort}
                  onChange={set_steps_sort}
                  options={['mine', 'created', 'title']}
                  fixed="My order (drag)"
                />
              )}
            </div>
            {row.list === 'waiting' && !row.assignee && (
              <input
                class="waiting-on"
                placeholder="⏳ Waiting on who or what?"
                value={waiting}
                onInput={(event) => {
                  set_waiting(event.currentTarget.value);
                  typing('waiting')(event);
                }}
                onKeyDown={(event) => event.key === 'Enter' && event.currentTarget.blur()}
                onBlur={(event) => {
                  const text = event.currentTarget.value;
                  left('waiting', text, text !== (row.waiting_for || '') ? { waiting_for: text } : null);
                }}
              />
            )}
            {givenTo?.({
              projectId: row.project_id || null,
              assignee: row.assignee || null,
              set: (person) => change({ assignee: person }),
            })}
            {sheet && row.project_id && (side?.projects || []).some((p) => p.id === row.project_id) && (
              <div class="muted small area-note">Area of the project: changing it moves the whole project.</div>
            )}
            <Steps
              key={id}
              detail={detail}
              sort={steps_sort}
              setSort={set_steps_sort}
              act={(f, o) => act(f, { task: id, ...o })}
              phone={sheet}
            />
          </div>
        </>
      ),
      lower: (
        <>
          <Files
            attachments={detail.attachments}
            open={(file) => (sheet ? set_viewing(file) : api.openAttachment(file.id).catch(() => {}))}
            remove={(attachment) => act(() => api.removeAttachment(attachment), { task: id })}
          />
          {history_open && detail.history_total > 0 && <History detail={detail} today={today} />}
          <Footer
            detail={detail}
            history_open={history_open}
            toggle_history={() => set_history_open(!history_open)}
            make_project={() => makeProject(id)}
            remove={async () => {
              await act(() => api.deleteTask(id), { task: id });
              onDeleted();
            }}
          />
          {file_menu && (
            <FileItInMenu
              x={file_menu.x}
              y={file_menu.y}
              side={side}
              projectId={row.project_id || null}
              areaId={row.area_id || null}
              tasks={parents}
              close={() => set_file_menu(null)}
              toProject={(project) => change({ project_id: project })}
              toArea={(area) => change({ area_id: area })}
              into={into}
            />
          )}
        </>
      ),
    };
  }
  const regions = (
    <>
      {drawn.current.upper}
      <textarea
        ref={notes_ref}
        rows={1}
        class="notes notes-inline"
        placeholder="Notes"
        value={notes}
        onInput={(event) => {
          grow(set_notes)(event);
          typing('notes')(event);
        }}
        onBlur={(event) => {
          const text = event.currentTarget.value;
          left('notes', text, text !== (detail.notes || '') ? { notes: text } : null);
        }}
      />
      <NoteLinks title={row.title} notes={notes} steps={detail.steps} phone={sheet} />
      {drawn.current.lower}
    </>
  );

  if (!sheet) {
    return (
      <div class={classes} ref={box} onPaste={on_paste} {...drops}>
        {regions}
      </div>
    );
  }
  const attach = (target) =>
    act(() => api.attachInto(id, target.id), { task: id, say: `Attached to "${target.title}"` }).then(
      (stored) => stored && onAttached?.(target.id),
    );
  return (
    <div class={classes} ref={box}>
      <SheetBar close={close} />
      {shared && <SharedBar task_id={id} attach={attach} />}
      <div class="sheet-body" onPaste={on_paste} {...pull}>
        {regions}
      </div>
      {viewing && <Viewer file={viewing} close={() => set_viewing(null)} />}
    </div>
  );
}
