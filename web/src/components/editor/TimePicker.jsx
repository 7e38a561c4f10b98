// A time of day: typed in the box (read as soon as it makes sense) or chosen from the list,
// every 30 minutes (every 15 in the phone layout). The box's focus opens the list, which stays
// open while a time is typed (it lies above the pop-over's Save, never over it) and closes on
// Enter, on a choice and on a press elsewhere in the date menu (outside_press.js). Its focus, by
// a click too, selects its text, and the first character typed after it replaces the shown
// time even where the selection was lost meanwhile.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { time_label } from '../../lib/dates.js';
import { near_choice, parse_time, time_choices } from '../../lib/pickers.js';
import { is_open_list, set_open_list } from '../outside_press.js';

export function TimePicker({ value, onChange, phone = false }) {
  const step = phone ? 15 : 30;
  const [typed, set_typed] = useState(null);
  const [open, set_open] = useState(false);
  const list = useRef(null);
  const block = useRef(null);
  // Whether the field has taken the focus and nothing has been typed or moved in it since.
  const fresh = useRef(false);
  // Whether the window lost the focus while the field had it: the field stays the page's own,
  // and the window's return is no new focus of the field.
  const window_left = useRef(false);

  useEffect(() => {
    const box = block.current;
    if (!open || !box) return undefined;
    set_open_list(box, () => set_open(false));
    return () => is_open_list(box) && set_open_list(null);
  }, [open]);

  useLayoutEffect(() => {
    if (!open || !list.current) return undefined;
    const mark = list.current.querySelector('.on, .near');
    if (mark) list.current.scrollTop = mark.offsetTop - list.current.offsetTop - 40;
    // Once the pop-over has made room for it (it may scroll inside itself), the list is shown.
    const frame = requestAnimationFrame(() => list.current?.scrollIntoView({ block: 'nearest' }));
    return () => cancelAnimationFrame(frame);
  }, [open]);

  const choices = time_choices(step);
  const near = choices.includes(value) ? null : near_choice(value, step);
  const pick = (choice) => {
    set_typed(null);
    onChange(choice);
    set_open(false);
  };
  return (
    <div class="time-pick" ref={block}>
      {phone ? (
        <button type="button" class="time-box" aria-label="Time" onClick={() => set_open(!open)}>
          {time_label(value)}
        </button>
      ) : (
        <input
          class="time-box"
          aria-label="Time"
          value={typed ?? time_label(value)}
          onMouseDown={(event) => {
            // A press's own caret would take the place of the selection made as the field
            // takes the focus (WebKit places it after the focus event): the page focuses it.
            const box = event.currentTarget;
            if (document.activeElement === box) {
              fresh.current = false;
              return;
            }
            event.preventDefault();
            box.focus();
          }}
          onFocus={(event) => {
            if (window_left.current) {
              window_left.current = false;
              return;
            }
            fresh.current = true;
            set_open(true);
            event.currentTarget.select();
          }}
          onInput={(event) => {
            const text = event.currentTarget.value;
            set_typed(text);
            const time = parse_time(text);
            if (time) onChange(time);
          }}
          onBlur={(event) => {
            // The window's focus moving away: what is typed stays, to be typed on once it is back.
            if (document.activeElement === event.currentTarget) {
              window_left.current = true;
              return;
            }
            fresh.current = false;
            set_typed(null);
          }}
          onKeyDown={(event) => {
            // The first character typed after the focus replaces the shown time, wherever
            // WebKit put the caret meanwhile (a window taking the focus restores its own).
            const typing = event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
            if (fresh.current && typing) event.currentTarget.select();
            if (event.key !== 'Shift') fresh.current = false;
            if (event.key !== 'Enter') return;
            event.preventDefault();
            set_typed(null);
            set_open(false);
            event.currentTarget.blur();
          }}
        />
      )}
      {open && (
        <div class="time-list" ref={list}>
          {choices.map((choice) => (
            <button
              type="button"
              key={choice}
              class={choice === value ? 'on' : choice === near ? 'near' : ''}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => pick(choice)}
            >
              {time_label(choice)}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
