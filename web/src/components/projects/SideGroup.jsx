// The folding groups at the foot of the sidebar (Projects, Contexts, Areas): a head that folds
// the group, opens the Projects view and adds an item, then one entry per item, which a swipe to
// the left deletes on the phone (`onDelete(kind, id)`).
import { memo } from 'preact/compat';
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { begin_drag, drag_state, reordered } from '../../lib/drag_state.js';
import { nav_equal } from '../../lib/nav.js';
import { read_pref, write_pref } from '../../lib/prefs.js';
import { position_class, use_drop_target } from '../drop_target.js';
import { ItemIcon } from '../icons.jsx';
import { SwipeBox } from '../list/swipe.jsx';

export const fold_key = (kind) => `brindo.fold.${kind}`;

// One project, context or area: opens its view, takes dropped tasks, and (projects) is dragged
// onto other projects and takes dropped projects. `group` holds the group's drop callbacks;
// drawn again only when its own inputs change.
export const SideGroupItem = memo(function SideGroupItem({ kind, item, active, go, group }) {
  const drops = { on_drop_task: (id) => group.on_drop_task(id, item) };
  if (group.on_drop_project) {
    drops.item_id = item.id;
    drops.on_drop_project = (project) => group.on_drop_project(project, item);
    if (group.on_reorder) drops.on_reorder = (project, after) => group.on_reorder(project, item, after);
  }
  const { handlers, position } = use_drop_target(drops);
  const drag =
    kind === 'project'
      ? {
          draggable: true,
          title: 'Drag onto another project to make it a task there',
          onDragStart: (event) => begin_drag(event, { project: item.id, text: item.name }),
          onDragEnd: () => {
            drag_state.projectId = null;
          },
        }
      : {};
  return (
    <button
      class={`side-item sub${active ? ' active' : ''}${position_class(position)}`}
      onClick={() => go({ kind, id: item.id })}
      {...handlers}
      {...drag}
    >
      <span class="sub-ico">
        <ItemIcon kind={kind} name={item.name} id={item.id} />
      </span>
      <span class="label">{item.name}</span>
      {!!item.open && <span class="badge">{item.open}</span>}
    </button>
  );
});

// The field takes the focus as it is drawn, in the turn of the click on "+": keys typed at
// once (the next events) land in it, however busy the page is until its next frame.
function AddField({ label, onAdd, onClose }) {
  const field = useRef(null);
  useLayoutEffect(() => field.current?.focus(), []);
  return (
    <input
      ref={field}
      class="side-add"
      type="text"
      enterkeyhint="done"
      placeholder={`New ${label}`}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          event.currentTarget.blur();
        } else if (event.key === 'Escape') {
          event.currentTarget.value = '';
          event.currentTarget.blur();
        }
      }}
      onBlur={(event) => {
        const text = event.currentTarget.value.trim();
        onClose();
        if (text) onAdd(text);
      }}
    />
  );
}

export function SideGroup(props) {
  const { title, kind, items, addLabel, onAdd, onDropTask, open, openActive, count, alert, alertTitle } = props;
  const { onDropProject, onReorderItems, onDelete, nav, go } = props;
  const [folded, set_folded] = useState(() => read_pref(fold_key(kind)) === '1');
  const [adding, set_adding] = useState(false);
  const lower = title.toLowerCase();

  const set_fold = (next) => {
    write_pref(fold_key(kind), next ? '1' : '0');
    set_folded(next);
  };
  const fold_props = {
    title: `${folded ? 'Show' : 'Fold'} ${lower}`,
    'aria-expanded': folded ? 'false' : 'true',
    onClick: () => set_fold(!folded),
  };
  const chev = <span class="chev">{folded ? '▸' : '▾'}</span>;

  // The group's drop callbacks, the same across draws; a reorder reads the items as shown last.
  const shown = useRef(items);
  shown.current = items;
  const group = useMemo(
    () => ({
      on_drop_task: onDropTask,
      on_drop_project: onDropProject,
      on_reorder:
        onDropProject && onReorderItems
          ? (project, item, after) =>
              onReorderItems(
                reordered(
                  shown.current.map((i) => i.id),
                  project,
                  item.id,
                  after,
                ),
              )
          : undefined,
    }),
    [onDropTask, onDropProject, onReorderItems],
  );

  return (
    <div class={`side-group${folded ? ' folded' : ''}`} data-kind={kind}>
      <div class="side-group-head">
        {open ? (
          <span class="fold-wrap">
            <button class="fold chev-only" {...fold_props}>
              {chev}
            </button>
            <button class={`fold group-open${openActive ? ' active' : ''}`} title={`All ${lower}`} onClick={open}>
              <span class="fold-title">{title}</span>
              {!!count && <span class="fold-count">{count}</span>}
              {!!alert && (
                <span class="badge alert" title={alertTitle}>
                  {alert}
                </span>
              )}
            </button>
          </span>
        ) : (
          <button class="fold" {...fold_props}>
            {chev}
            <span class="fold-title">{title}</span>
            {folded && items.length > 0 && <span class="fold-count">{items.length}</span>}
          </button>
        )}
        <button
          class="link small"
          title={`New ${addLabel}`}
          onClick={() => {
            if (folded) set_fold(false);
            set_adding(true);
          }}
        >
          +
        </button>
      </div>
      {adding && <AddField label={addLabel} onAdd={onAdd} onClose={() => set_adding(false)} />}
      {!folded &&
        items.map((item) => (
          <SwipeBox key={item.id} onDelete={onDelete && (() => onDelete(kind, item.id))}>
            <SideGroupItem
              kind={kind}
              item={item}
              active={nav_equal(nav, { kind, id: item.id })}
              go={go}
              group={group}
            />
          </SwipeBox>
        ))}
    </div>
  );
}
