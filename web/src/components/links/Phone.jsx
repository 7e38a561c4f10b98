// Phone numbers made callable: numbers inside a text as links, a button per number, and the
// call menu (phone app, the web calling service, copy), in its phone form in the phone layout.
import { createPortal } from 'preact/compat';
import { useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { phone_pieces, voice_call_url } from '../../lib/links.js';
import { is_phone } from '../../lib/phone.js';
import { PhoneIcon } from '../icons.jsx';
import { menu_guards, menu_root, use_menu_close, use_menu_place } from './place_menu.js';

const open = (url) => api.openLink(url).catch(() => {});

function copy(text) {
  try {
    navigator.clipboard?.writeText(text)?.catch?.(() => {});
  } catch {
    // no clipboard: nothing is copied
  }
}

export function CallMenu({ no, x, y, close, phone = is_phone }) {
  const box = useRef(null);
  const place = use_menu_place(box, x, y);
  use_menu_close(box, close);
  const item = (text, action) => (
    <button
      type="button"
      onClick={(event) => {
        event.stopPropagation();
        action();
        close();
      }}
    >
      {text}
    </button>
  );
  return createPortal(
    <div class="menu call-menu" ref={box} style={{ left: `${place.left}px`, top: `${place.top}px` }} {...menu_guards}>
      <div class="menu-title">{no.text}</div>
      {item(phone ? 'Call with iPhone' : 'Call (phone app)', () => open(`tel:${no.e164}`))}
      {item('Call with Google Voice', () => {
        if (!phone) return open(voice_call_url(no.e164));
        copy(no.text);
        return open(`googlevoice://${no.e164}`);
      })}
      {item('Copy number', () => copy(no.text))}
    </div>,
    menu_root(),
  );
}

// The call menu at the pointer of the click that opened it.
function use_call_menu(no, phone) {
  const [at, set_at] = useState(null);
  const menu = at && <CallMenu no={no} x={at.x} y={at.y} phone={phone} close={() => set_at(null)} />;
  return [menu, (event) => set_at({ x: event.clientX, y: event.clientY })];
}

export function PhoneLink({ no, phone = is_phone }) {
  const [menu, show] = use_call_menu(no, phone);
  return (
    <>
      <span
        class="phone-link"
        title={`Call ${no.text}`}
        onPointerDown={(event) => event.stopPropagation()}
        onClick={(event) => {
          event.stopPropagation();
          show(event);
        }}
      >
        {no.text}
      </span>
      {menu}
    </>
  );
}

export function PhoneButton({ no, phone = is_phone }) {
  const [menu, show] = use_call_menu(no, phone);
  return (
    <>
      <button type="button" title={`Call ${no.text}`} onClick={show}>
        <PhoneIcon /> {no.text}
      </button>
      {menu}
    </>
  );
}

export function PhoneText({ text }) {
  const pieces = phone_pieces(text);
  if (!pieces.some((p) => p.no)) return text;
  return pieces.map((p, i) => (p.no ? <PhoneLink key={i} no={p.no} /> : p.text));
}
