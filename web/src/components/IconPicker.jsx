// The icon button of a project, area or context header and its popup: the automatic icon, a
// grid of emoji, and a field for any other.
import { useEffect, useRef, useState } from 'preact/hooks';
import { auto_icon, icon_palette } from '../lib/icons.js';
import { use_keep_inside } from './editor/popover.js';
import { ItemIcon } from './icons.jsx';

export function IconPicker({ kind, id, name, icon, onPick }) {
  const [open, set_open] = useState(false);
  const [typed, set_typed] = useState('');
  const grid = useRef(null);
  const menu = useRef(null);
  use_keep_inside(menu, [open]);
  useEffect(() => {
    if (!open) return undefined;
    if (grid.current) grid.current.scrollTop = 0;
    const escape = (event) => {
      if (event.key === 'Escape') set_open(false);
    };
    document.addEventListener('keydown', escape);
    return () => document.removeEventListener('keydown', escape);
  }, [open]);

  const pick = (value) => {
    set_open(false);
    set_typed('');
    if ((value || null) !== (icon || null)) onPick(value || null);
  };
  return (
    <span class="icon-pick">
      <button class="icon-btn" title="Change the icon" aria-label="Change the icon" onClick={() => set_open(!open)}>
        <ItemIcon kind={kind} name={name} id={id} />
      </button>
      {open && (
        <>
          <div class="menu-back" onClick={() => set_open(false)} />
          <div class="icon-menu" ref={menu}>
            <button class={`icon-auto${icon ? '' : ' on'}`} onClick={() => pick(null)}>
              <span class="icon-cell">{auto_icon(kind, name) || '📁'}</span>
              {' Automatic (from the name)'}
            </button>
            <div class="icon-grid" ref={grid}>
              {icon_palette.map((emoji) => (
                <button key={emoji} class={emoji === icon ? 'on' : ''} onClick={() => pick(emoji)}>
                  {emoji}
                </button>
              ))}
            </div>
            <form
              class="icon-typed"
              onSubmit={(event) => {
                event.preventDefault();
                if (typed.trim()) pick(typed.trim());
              }}
            >
              <input
                type="text"
                maxLength={16}
                placeholder="Or type any emoji"
                value={typed}
                onInput={(event) => set_typed(event.currentTarget.value)}
              />
              <button type="submit" disabled={!typed.trim()}>
                Use
              </button>
            </form>
          </div>
        </>
      )}
    </span>
  );
}
