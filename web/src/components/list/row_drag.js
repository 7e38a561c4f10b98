// Dragging task rows inside a list: reorder within the row's section, or drop onto another
// task to make the dragged task its step.
import { after_drag, begin_drag, drag_state, drop_position, height_fraction, reordered } from '../../lib/drag_state.js';

// `list()` gives the list's current inputs ({onReorder, onInto}); `indicator` and
// `set_indicator` hold the list's one drop indicator ({id, pos} or null).
export function make_row_drag(list, get_indicator, set_indicator) {
  const show = (id, pos) => {
    const now = get_indicator();
    if (!now || now.id !== id || now.pos !== pos) set_indicator({ id, pos });
  };
  const clear = () => {
    if (get_indicator()) set_indicator(null);
  };

  return {
    // Handlers for the wrapper of `row` in a section titled `group` holding `section_ids`.
    row(row, group, section_ids) {
      const open = row.status === 'open';
      const possible = () => {
        const { onReorder, onInto } = list();
        if (!drag_state.taskId || drag_state.taskId === row.id || !open) return null;
        const can_reorder = !!onReorder && drag_state.group === group;
        const can_into = !!onInto;
        return can_reorder || can_into ? { can_reorder, can_into } : null;
      };
      return {
        onDragStart: (event) => begin_drag(event, { task: row.id, group, text: row.title }),
        onDragEnd: () => {
          drag_state.taskId = null;
          drag_state.group = null;
          clear();
        },
        onDragOver: (event) => {
          const can = possible();
          if (!can) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = 'move';
          show(row.id, drop_position(height_fraction(event), can.can_reorder, can.can_into));
        },
        onDragLeave: (event) => {
          if (event.currentTarget.contains(event.relatedTarget)) return;
          if (get_indicator()?.id === row.id) clear();
        },
        onDrop: (event) => {
          event.preventDefault();
          const shown = get_indicator();
          const pos = shown && shown.id === row.id ? shown.pos : 'before';
          clear();
          const dragged = drag_state.taskId;
          const { onReorder, onInto } = list();
          if (!dragged || dragged === row.id) return;
          if (pos === 'into') {
            if (onInto) after_drag(() => onInto(dragged, row.id));
            return;
          }
          if (drag_state.group !== group || !onReorder) return;
          onReorder(reordered(section_ids, dragged, row.id, pos === 'after'));
        },
      };
    },

    // The open editor's wrapper accepts only "into".
    editor(row) {
      return {
        onDragOver: (event) => {
          if (!drag_state.taskId || drag_state.taskId === row.id || !list().onInto || row.status !== 'open') return;
          event.preventDefault();
          event.dataTransfer.dropEffect = 'move';
          show(row.id, 'into');
        },
        onDragLeave: (event) => {
          if (!event.currentTarget.contains(event.relatedTarget) && get_indicator()?.id === row.id) clear();
        },
        onDrop: (event) => {
          event.preventDefault();
          clear();
          const dragged = drag_state.taskId;
          const { onInto } = list();
          if (dragged && dragged !== row.id && onInto) after_drag(() => onInto(dragged, row.id));
        },
      };
    },
  };
}
