// A project's "Share..." button and its panel: the name the others see, an invite link (copied
// at once), who is in the project, and leaving it or, for its owner, stopping the share.
import { useEffect, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { busy_action } from '../../lib/busy_action.js';
import { copy_text } from '../../lib/clipboard.js';

export const SYNC_OFF_SENTENCE = 'Sharing goes through sync. Turn on sync in Settings first, then come back here.';

export const member_names = (members) => members.map((m) => (m.me ? `${m.name} (you)` : m.name)).join(', ');

export function SharePanel({ projectId, fresh, onChanged }) {
  const [open, set_open] = useState(false);
  const [info, set_info] = useState(null);
  const [name, set_name] = useState('');
  const [link, set_link] = useState('');
  const [busy, set_busy] = useState('');
  const [error, set_error] = useState('');
  const [confirming, set_confirming] = useState(false);

  async function read() {
    try {
      const answer = await api.shareInfo(projectId);
      set_info(answer);
      set_name((typed) => (typed ? typed : (answer.my_name ?? '')));
    } catch {
      // the last known state stays
    }
  }
  useEffect(() => {
    set_open(false);
    set_link('');
    set_error('');
    set_confirming(false);
  }, [projectId]);
  useEffect(() => {
    read();
    // Read again for another project or when asked to; `read` is this render's.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId, fresh]);

  async function run(kind, action) {
    await busy_action(set_busy, set_error, action, kind);
    set_confirming(false);
    await read();
    onChanged?.();
  }

  const shared = !!info?.space;
  const members = info?.members || [];
  const owner = !!info?.owner;
  return (
    <>
      <button
        class={`link${shared ? ' shared-on' : ''}`}
        title={shared ? 'Who is in it; invite more' : 'Work on this project together with someone'}
        onClick={() => set_open(!open)}
      >
        {shared ? `Shared (${members.length})` : 'Share...'}
      </button>
      {open && info && (
        <div class="share-panel">
          {!info.sync_on ? (
            <p>{SYNC_OFF_SENTENCE}</p>
          ) : (
            <>
              {shared ? (
                <p class="share-members">Shared with: {member_names(members)}</p>
              ) : (
                <p class="muted">
                  The other person sees this project's tasks, steps, notes, dates and files, and can change them. Your
                  star, Today and areas stay yours.
                </p>
              )}
              {link ? (
                <div class="share-link">
                  <input readOnly value={link} onFocus={(event) => event.currentTarget.select()} />
                  <p>
                    <b>Link copied.</b> Send it to the person (a text or an email). It works once, for 14 days.
                  </p>
                  <div class="row">
                    <button onClick={() => copy_text(link)}>Copy again</button>
                    <button class="link" onClick={() => set_link('')}>
                      Invite someone else
                    </button>
                  </div>
                </div>
              ) : (
                <div class="row">
                  <input
                    placeholder="Your name"
                    title="The others see this name"
                    value={name}
                    onInput={(event) => set_name(event.currentTarget.value)}
                  />
                  <button
                    class="primary"
                    disabled={!!busy || !name.trim()}
                    onClick={() =>
                      run('link', async () => {
                        const made = await api.shareProject(projectId, name);
                        copy_text(made);
                        set_link(made);
                      })
                    }
                  >
                    {busy === 'link' ? 'Making the link...' : shared ? 'Invite someone' : 'Share'}
                  </button>
                </div>
              )}
              {shared &&
                (confirming ? (
                  <div class="row">
                    <span>
                      {owner ? 'Stop sharing? Everyone keeps their own copy.' : 'Leave it? You keep your own copy.'}
                    </span>
                    <button
                      class="danger"
                      disabled={!!busy}
                      onClick={() => run('end', () => (owner ? api.shareStop(info.space) : api.shareLeave(info.space)))}
                    >
                      {busy === 'end' ? 'One moment...' : owner ? 'Stop sharing' : 'Leave'}
                    </button>
                    <button class="link" onClick={() => set_confirming(false)}>
                      Cancel
                    </button>
                  </div>
                ) : (
                  <button class="link danger" onClick={() => set_confirming(true)}>
                    {owner ? 'Stop sharing...' : 'Leave...'}
                  </button>
                ))}
            </>
          )}
          {error && <p class="error">{error}</p>}
        </div>
      )}
    </>
  );
}
