// One task of a list: the check, the title line, the chips, the sun and the star.
import { is_phone } from '../../lib/phone.js';
import { SwipeBack, use_swipe } from './swipe.jsx';
import { memo } from 'preact/compat';
import { row_chips, row_state } from '../../lib/rows.js';
import { raise_focus_title } from '../../lib/focus_title.js';
import { ItemIcon } from '../icons.jsx';
import { PhoneText } from '../links/Phone.jsx';
import { use_ticking } from '../use_ticking.js';

function Chip({ chip, onLater }) {
  if (chip.button) {
    return (
      <button
        class={chip.cls}
        title={chip.title}
        onClick={(event) => {
          event.stopPropagation();
          onLater();
        }}
      >
        {chip.text}
      </button>
    );
  }
  return (
    <span class={chip.cls} title={chip.title}>
      {chip.icon && (
        <>
          <ItemIcon kind={chip.icon.kind} name={chip.icon.name} id={chip.icon.id} />{' '}
        </>
      )}
      {chip.text}
    </span>
  );
}

const stop = (handler) => (event) => {
  event.stopPropagation();
  handler(event);
};

function TaskItemView({ row, hide, today, selected, ticks, onSelect, onTick, onStar, onToday, onLater, onDelete }) {
  const ticking = use_ticking(ticks, row.id);
  const state = row_state(row, today, ticking);
  const classes = ['task'];
  if (selected) classes.push('selected');
  if (state.done) classes.push('done');
  if (ticking) classes.push('ticking');
  if (!state.sun) classes.push('no-sun');
  if (state.later) classes.push('later');
  if (state.urgent_now) classes.push('urgent-now');
  const chips = row_chips(row, today, hide, !!onLater);
  const check_title = state.open ? (row.repeats ? 'Complete this time' : 'Complete') : 'Reopen';
  const { offset, handlers } = use_swipe(onDelete ? () => onDelete(row) : null, state.sun ? () => onToday(row) : null);
  const shown = (
    <div class={classes.join(' ')} onClick={() => onSelect(row.id)}>
      <button
        class={`check${state.done ? ' on' : ''}`}
        title={check_title}
        aria-label={check_title}
        onClick={stop((event) => onTick(row, event))}
      >
        {state.done ? '✓' : ''}
      </button>
      <div class="task-title" title="Click to rename" onClick={raise_focus_title}>
        {row.urgent && !state.done && (
          <span class="urgent-mark" title="Urgent">
            !
          </span>
        )}
        <span class="title-ink">
          <PhoneText text={row.title} />
        </span>
      </div>
      {state.sun && (
        <button
          class={`sun${state.on_today ? ' on' : ''}`}
          title={state.on_today ? 'Remove from Today' : 'Add to Today'}
          aria-label={state.on_today ? 'Remove from Today' : 'Add to Today'}
          onClick={stop(() => onToday(row))}
        >
          🌞
        </button>
      )}
      <button
        class={`star${row.important ? ' on' : ''}`}
        title={row.important ? 'Unstar' : 'Star as important'}
        aria-label={row.important ? 'Unstar' : 'Star as important'}
        onClick={stop(() => onStar(row))}
      >
        {row.important ? '★' : '☆'}
      </button>
      {chips.length > 0 && (
        <div class="meta">
          {chips.map((chip) => (
            <Chip key={chip.key} chip={chip} onLater={() => onLater(row)} />
          ))}
        </div>
      )}
    </div>
  );
  if (!is_phone) return shown;
  return (
    <div class="swipe-box" {...handlers}>
      <SwipeBack offset={offset} rightLabel={state.on_today ? 'Off Today' : '🌞 Today'} />
      <div class="swipe-front" style={offset ? { transform: `translateX(${offset}px)` } : undefined}>
        {shown}
      </div>
    </div>
  );
}

// Rows draw again only when their own inputs change: a refresh that kept a row's record, or a
// tick of another row, leaves it as it is.
export const TaskItem = memo(TaskItemView);
