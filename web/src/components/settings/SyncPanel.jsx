// The sync panel under the Settings menu's Sync row: turn sync on, join another device's code,
// show this device's code and QR code, sync now, turn sync off.
import { useEffect, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { busy_action } from '../../lib/busy_action.js';
import { copy_text } from '../../lib/clipboard.js';
import { device_word, is_phone } from '../../lib/phone.js';
import { has_sync_problem, is_sync_offline, qr_image_source } from '../../lib/sync_status.js';
import { use_sync_info } from './sync_state.js';

// A red dot on the gear button while sync has a problem.
// `status`: the window's sync status (main/status.js), in both.
export function SyncDot({ status }) {
  const info = use_sync_info(status);
  if (!has_sync_problem(info)) return null;
  return <span class="sync-dot" title={`Sync problem: ${info.error}`} />;
}

function JoinBlock({ busy, run }) {
  const [code, set_code] = useState('');
  return (
    <>
      <p class="small muted">Already syncing on another device? Paste its sync code:</p>
      <input
        class="sync-join-code"
        placeholder="Sync code"
        value={code}
        onInput={(event) => set_code(event.currentTarget.value)}
      />
      <button disabled={busy || !code.trim()} onClick={() => run(() => api.syncEnable(code))}>
        Join
      </button>
    </>
  );
}

function OnBody({ info, busy, run }) {
  const [copied, set_copied] = useState(false);
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => set_copied(false), 1500);
    return () => clearTimeout(timer);
  }, [copied]);
  const offline = is_sync_offline(info);
  return (
    <>
      {!is_phone && <p class="small muted">To add your iPhone: open Brindo there and scan this.</p>}
      {!is_phone && info.qr && (
        <div class="qr">
          <img src={qr_image_source(info.qr)} alt="Sync code as a QR code" />
        </div>
      )}
      <p class="small muted">{is_phone ? "This phone's sync code:" : 'Or type this code (Mac):'}</p>
      <div class="code">{info.code ?? ''}</div>
      <button
        onClick={() => {
          copy_text(info.code ?? '');
          set_copied(true);
        }}
      >
        {copied ? 'Copied' : 'Copy code'}
      </button>
      <button disabled={busy || info.running} onClick={() => run(() => api.syncSoon())}>
        {info.running ? 'Syncing...' : 'Sync now'}
      </button>
      {offline ? (
        <p class="small muted">
          Offline: this {device_word} can't reach the sync server right now. Your changes are kept and go out by
          themselves once it can.
        </p>
      ) : (
        info.error && <p class="small danger">{info.error}</p>
      )}
      {info.files_full && (
        <p class="small muted">
          Attachment space is full (100 MB). Tasks still sync; new attachments stay on the device you added them on.
        </p>
      )}
      <p class="small muted">
        Keep the code private: anyone with it can see your tasks. Changes reach your other devices within a second or
        two.
      </p>
      <button class="link small danger" onClick={() => run(() => api.syncDisable())}>
        Turn off sync on this {device_word}
      </button>
    </>
  );
}

function BackOnBody({ busy, run }) {
  const [offer, set_offer] = useState(false);
  return (
    <>
      <p>Sync is off on this {device_word}. Turn it back on to get the same lists as your other devices again.</p>
      <button class="primary" disabled={busy} onClick={() => run(() => api.syncTurnBackOn())}>
        Turn sync back on
      </button>
      <JoinBlock busy={busy} run={run} />
      {offer ? (
        <>
          <p class="small muted">
            A new code starts a separate set of lists: your other devices keep the old one until they join the new code.
          </p>
          <button disabled={busy} onClick={() => run(() => api.syncEnable(null))}>
            Start with a new code
          </button>
        </>
      ) : (
        <button class="link small" onClick={() => set_offer(true)}>
          Start with a new code instead...
        </button>
      )}
    </>
  );
}

function OffBody({ busy, run }) {
  return (
    <>
      <p>
        Keep Brindo the same on your computers and your iPhone. Everything is encrypted before it leaves this device.
      </p>
      <button class="primary" disabled={busy} onClick={() => run(() => api.syncEnable(null))}>
        Turn on sync
      </button>
      <JoinBlock busy={busy} run={run} />
    </>
  );
}

export function SyncPanel({ status }) {
  const info = use_sync_info(status);
  const [busy, set_busy] = useState(false);
  const [error, set_error] = useState('');
  // The status is read again only after a success.
  const run = (action) =>
    busy_action(set_busy, set_error, async () => {
      await action();
      await status.refresh_sync_info();
    });
  let body;
  if (info && info.enabled) body = <OnBody info={info} busy={busy} run={run} />;
  else if (info && info.back_on) body = <BackOnBody busy={busy} run={run} />;
  else body = <OffBody busy={busy} run={run} />;
  return (
    <div class="sync-panel">
      {body}
      {error && <p class="small danger sync-error">{error}</p>}
    </div>
  );
}
