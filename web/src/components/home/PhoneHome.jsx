// Home in the phone layout: the brand with the edit and Settings buttons, a search field, the
// cards, the sidebar's groups, and a floating "+" that opens a capture bar for the Inbox.
import { useRef, useState } from 'preact/hooks';
import { product_name } from '../../lib/icons.js';
import { AppLogo, GearIcon } from '../icons.jsx';

// A capture form's submit: a non-blank text goes to `onAdd` and the field is cleared.
export const add_on_submit = (inputRef, onAdd) => (event) => {
  event.preventDefault();
  const text = inputRef.current.value.trim();
  if (!text) return;
  inputRef.current.value = '';
  onAdd(text);
};

export function PhoneHome({ editing, edit, body, search, setSearch, go, onSettings, gearMarks, groups, onAdd }) {
  const [adding, set_adding] = useState(false);
  const field = useRef(null);
  const open_add = () => {
    set_adding(true);
    // The bar is drawn in this same turn; the field takes the focus once it is there.
    setTimeout(() => field.current?.focus(), 0);
  };
  return (
    <div class={`home${editing ? ' editing' : ''}`}>
      <div class="home-top">
        <div class="home-brand">
          <AppLogo />
          {product_name}
        </div>
        <div class="home-top-right">
          {edit}
          <button class="gear" title="Settings" aria-label="Settings" onClick={onSettings}>
            <GearIcon />
            {gearMarks}
          </button>
        </div>
      </div>
      <input
        class="search home-search"
        type="search"
        placeholder="Search"
        value={search}
        onInput={(event) => setSearch(event.currentTarget.value)}
        onKeyDown={(event) => {
          const text = search.trim();
          if (event.key !== 'Enter' || !text) return;
          event.currentTarget.blur();
          go({ kind: 'search', id: text });
        }}
      />
      {body}
      {groups && <div class="home-lists">{groups}</div>}
      <form class={`home-add${adding ? ' on' : ''}`} onSubmit={add_on_submit(field, onAdd)}>
        <input
          ref={field}
          type="text"
          enterkeyhint="done"
          placeholder="New task for the Inbox"
          onBlur={() => set_adding(false)}
        />
      </form>
      {!adding && !editing && (
        <button class="home-fab" aria-label="New task" onClick={open_add}>
          +
        </button>
      )}
    </div>
  );
}
