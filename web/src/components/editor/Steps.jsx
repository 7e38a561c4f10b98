// A task's steps: the new-step field, the open steps (movable by Alt+Up / Alt+Down and by
// dragging), and the completed ones behind their toggle. Every change goes through `act`.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { sort_rows } from '../../lib/sort.js';
import { move_by_key, one_line, step_label, steps_order } from '../../lib/steps.js';
import { fit_height, grow } from './popover.js';
import { make_step_drag } from './step_drag.js';

function StepTitle({ title }) {
  const label = step_label(title);
  if (!label) return title;
  return (
    <>
      <b>{label.bold}</b>
      {label.rest}
    </>
  );
}

// The text area of a step being renamed, holding what is typed until it is left.
function StepField({ step, phone, onRename, onMove }) {
  const [text, set_text] = useState(step.title);
  const field = useRef(null);
  useLayoutEffect(() => fit_height(field.current));
  const open = !step.done;
  return (
    <textarea
      ref={field}
      rows={1}
      class={step.done ? 'done' : ''}
      title={open && !phone ? 'Drag to reorder (or Alt+Up / Alt+Down)' : undefined}
      value={text}
      onInput={grow(set_text)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          event.currentTarget.blur();
        } else if (open && event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
          event.preventDefault();
          onMove(event.key === 'ArrowUp' ? -1 : 1);
        }
      }}
      onBlur={() => onRename(text)}
    />
  );
}

function StepRow({
  step,
  editing,
  phone,
  dragging,
  onTick,
  onEdit,
  onRename,
  onMove,
  onToTask,
  onDelete,
  onPointerDown,
}) {
  return (
    <div class={`step${dragging ? ' dragging' : ''}`} data-step={step.id} onPointerDown={onPointerDown}>
      <button type="button" class={`check small${step.done ? ' on' : ''}`} onClick={onTick}>
        {step.done ? '✓' : ''}
      </button>
      {editing ? (
        <StepField step={step} phone={phone} onRename={onRename} onMove={onMove} />
      ) : (
        <div
          class={`step-text${step.done ? ' done' : ''}`}
          title={phone ? undefined : step.done ? 'Click to edit' : 'Click to edit, drag to reorder'}
          onContextMenu={phone ? (event) => event.preventDefault() : undefined}
          onClick={onEdit}
        >
          <StepTitle title={step.title} />
        </div>
      )}
      <div class="step-acts">
        <button type="button" class="to-task" title="Make this step a task of its own" onClick={onToTask}>
          → Task
        </button>
        <button type="button" class="x small" title="Delete step" onClick={onDelete}>
          ×
        </button>
      </div>
    </div>
  );
}

// `detail` is the last `task` reply; `sort` the steps' sort (list key "steps") and `setSort`
// the change of it.
export function Steps({ detail, sort, setSort: set_sort, act, phone }) {
  const task_id = detail.row.id;
  const steps = detail.steps || [];
  const [editing, set_editing] = useState(null);
  const [show_done, set_show_done] = useState(false);
  const [adding, set_adding] = useState('');
  const [, set_redraws] = useState(0);
  const add_field = useRef(null);
  const latest = useRef(null);

  const sorted = sort_rows(steps, sort);
  const open = sorted.filter((s) => !s.done);
  const done = sorted.filter((s) => s.done);
  latest.current = { open, done, steps, sort };

  function commit(open_ids) {
    const now = latest.current;
    if (now.sort.by !== 'mine') set_sort({ by: 'mine', rev: false });
    const ids = steps_order(
      open_ids,
      now.done.map((s) => s.id),
      now.steps.map((s) => s.id),
    );
    if (ids) act(() => api.reorderSteps(task_id, ids));
  }

  const drag = useRef(null);
  if (!drag.current) {
    drag.current = make_step_drag({
      open_ids: () => latest.current.open.map((s) => s.id),
      redraw: () => set_redraws((n) => n + 1),
      commit,
    });
  }
  const dragging = drag.current.current();
  const shown_open = dragging ? dragging.order.map((id) => open.find((s) => s.id === id)).filter(Boolean) : open;

  // A step switched to editing takes the focus with the caret at its end.
  useLayoutEffect(() => {
    if (!editing) return;
    const el = document.querySelector(`.step[data-step="${CSS.escape(editing)}"] textarea`);
    if (el && document.activeElement !== el) {
      el.focus();
      el.setSelectionRange(el.value.length, el.value.length);
    }
  }, [editing]);
  useLayoutEffect(() => fit_height(add_field.current));

  function add() {
    const text = adding;
    set_adding('');
    if (add_field.current) add_field.current.value = '';
    if (text.trim()) act(() => api.addStep(task_id, text));
  }

  const row = (step) => (
    <StepRow
      key={step.id}
      step={step}
      phone={phone}
      editing={editing === step.id}
      dragging={dragging?.id === step.id}
      onPointerDown={step.done ? undefined : (event) => drag.current.pointer_down(event, step.id)}
      onTick={() => act(() => api.updateStep(step.id, undefined, !step.done))}
      onEdit={() => {
        if (drag.current.swallow_click()) return;
        set_editing(step.id);
      }}
      onRename={(text) => {
        set_editing((id) => (id === step.id ? null : id));
        if (text.trim() && text !== step.title) act(() => api.updateStep(step.id, text));
      }}
      onMove={(delta) => {
        const ids = move_by_key(
          latest.current.open.map((s) => s.id),
          step.id,
          delta,
        );
        if (ids) commit(ids);
      }}
      onToTask={() => act(() => api.stepToTask(step.id), { say: 'Step moved to a task' })}
      onDelete={() => act(() => api.deleteStep(step.id))}
    />
  );

  return (
    <>
      <div class="step add">
        <span class="plus">+</span>
        <textarea
          ref={add_field}
          rows={1}
          placeholder={steps.length === 0 ? 'Add step' : 'Next step'}
          value={adding}
          onInput={(event) => {
            const el = event.currentTarget;
            const text = one_line(el.value);
            if (text !== el.value) el.value = text;
            set_adding(text);
            fit_height(el);
          }}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            add();
          }}
          onBlur={add}
        />
      </div>
      {shown_open.map(row)}
      {done.length > 0 && !show_done && (
        <button type="button" class="show-completed small" onClick={() => set_show_done(true)}>
          Show completed steps ({done.length})
        </button>
      )}
      {done.length > 0 && show_done && (
        <>
          <div class="steps-done-head">
            Completed <span class="muted">{done.length}</span>
            <button type="button" class="show-completed small" onClick={() => set_show_done(false)}>
              Hide completed
            </button>
          </div>
          {done.map(row)}
        </>
      )}
    </>
  );
}
