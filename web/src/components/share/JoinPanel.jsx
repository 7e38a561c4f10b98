// "Join shared project...": paste an invite link, see whose project it is (or that the invite is
// spent), give the name the others see and join.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { error_text } from '../../bridge/shell.js';
import { SYNC_OFF_SENTENCE } from './SharePanel.jsx';

export function JoinPanel({ onJoined }) {
  const [open, set_open] = useState(false);
  const [link, set_link] = useState('');
  const [peek, set_peek] = useState(null);
  const [name, set_name] = useState('');
  const [sync_on, set_sync_on] = useState(true);
  const [joining, set_joining] = useState(false);
  const [error, set_error] = useState('');
  const pending = useRef(0);
  const shown_link = useRef('');

  useEffect(() => {
    if (!open) return;
    api.shareInfo('').then(
      (info) => {
        set_sync_on(!!info.sync_on);
        set_name((typed) => (typed ? typed : (info.my_name ?? '')));
      },
      () => {},
    );
  }, [open]);

  function change_link(text) {
    set_link(text);
    shown_link.current = text;
    set_peek(null);
    set_error('');
    clearTimeout(pending.current);
    if (!text.trim().includes('.')) return;
    pending.current = setTimeout(() => {
      api.sharePeek(text).then(
        (answer) => shown_link.current === text && set_peek(answer),
        (e) => shown_link.current === text && set_error(error_text(e)),
      );
    }, 250);
  }
  useEffect(() => () => clearTimeout(pending.current), []);

  async function join() {
    set_joining(true);
    set_error('');
    try {
      const id = await api.shareJoin(link, name);
      set_open(false);
      change_link('');
      onJoined?.(id);
    } catch (e) {
      set_error(error_text(e));
    } finally {
      set_joining(false);
    }
  }

  if (!open) {
    return (
      <button class="link join-shared" title="Someone sent you a link to a project" onClick={() => set_open(true)}>
        Join shared project...
      </button>
    );
  }
  return (
    <div class="share-panel">
      {!sync_on ? (
        <p>{SYNC_OFF_SENTENCE}</p>
      ) : (
        <>
          <input
            autoFocus
            placeholder="Paste the link you were sent"
            value={link}
            onInput={(event) => change_link(event.currentTarget.value)}
          />
          {peek &&
            (peek.gone ? (
              <p class="error">This invite was used already or has expired. Ask {peek.from || 'them'} for a new one.</p>
            ) : (
              <div class="row">
                <span>
                  Join <b>{peek.title}</b> from {peek.from || 'someone'} as
                </span>
                <input
                  placeholder="Your name"
                  title="The others see this name"
                  value={name}
                  onInput={(event) => set_name(event.currentTarget.value)}
                />
                <button class="primary" disabled={joining || !name.trim()} onClick={join}>
                  {joining ? 'Joining...' : 'Join'}
                </button>
              </div>
            ))}
        </>
      )}
      {error && <p class="error">{error}</p>}
      <button class="link" onClick={() => set_open(false)}>
        Close
      </button>
    </div>
  );
}
