// The found update: a dot on the gear button, the offer at the top of the Settings menu, and the
// "Check for updates" item while nothing newer is known.
import { useState } from 'preact/hooks';
import { error_text } from '../../bridge/shell.js';
import { join_note_lines } from '../../lib/sync_status.js';
import { use_found_update } from './sync_state.js';

// `status`: the window's sync status and found update (main/status.js), in each of these.
export function UpdateDot({ status }) {
  const update = use_found_update(status);
  if (!update) return null;
  return <span class="update-dot" title={`Version ${update.version} is ready: open Settings to install it`} />;
}

export function UpdatePanel({ status }) {
  const update = use_found_update(status);
  const [installing, set_installing] = useState(false);
  const [message, set_message] = useState('');
  if (!update) return null;
  async function install() {
    set_message('');
    set_installing(true);
    try {
      await status.install_update();
    } catch (e) {
      set_installing(false);
      set_message(`The update did not install: ${error_text(e)}`);
    }
  }
  return (
    <div class="menu-update">
      <div>
        <b>Version {update.version}</b> is ready
      </div>
      {update.notes && <div class="update-notes muted">{join_note_lines(update.notes)}</div>}
      <button class="setting-btn pri" disabled={installing} onClick={install}>
        {installing ? 'Installing the update...' : 'Install and restart'}
      </button>
      {message && <p class="small muted">{message}</p>}
    </div>
  );
}

export function CheckUpdatesButton({ status }) {
  const update = use_found_update(status);
  const [label, set_label] = useState('Check for updates');
  const [checking, set_checking] = useState(false);
  if (update) return null;
  async function check() {
    set_checking(true);
    try {
      const found = await status.check_for_update();
      status.set_found_update(found);
      if (!found) set_label('This is the latest version.');
    } catch (e) {
      set_label(`Could not check (offline?): ${error_text(e)}`);
    } finally {
      set_checking(false);
    }
  }
  return (
    <button
      class="menu-item"
      title="It also looks by itself, at start and every 4 hours"
      disabled={checking}
      onClick={check}
    >
      {checking ? 'Checking...' : label}
    </button>
  );
}
