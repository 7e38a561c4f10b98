// The page-wide sync status and found update: one cache each, refreshed by the sync watcher and
// the update timers, and hooks that follow them through window events.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, direct } from '../../bridge/api.js';
import { events } from '../../bridge/events.js';
import { listen } from '../../bridge/shell.js';
import { is_phone } from '../../lib/phone.js';
import { read_pref, write_pref } from '../../lib/prefs.js';

let sync_info = null;
let found_update = null;
let update_checks_started = false;

const fire = (name) => window.dispatchEvent(new Event(name));

export async function refresh_sync_info() {
  try {
    sync_info = await api.syncInfo();
    fire('brindo-sync-info');
  } catch {
    // the last known state stays
  }
}

function use_window_value(event, read) {
  const [value, set_value] = useState(read);
  useEffect(() => {
    const update = () => set_value(read());
    update();
    window.addEventListener(event, update);
    return () => window.removeEventListener(event, update);
    // One subscription per use: each caller names a fixed event and reader.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return value;
}

export const use_sync_info = () => use_window_value('brindo-sync-info', () => sync_info);

// Re-reads the sync status at start, every 30 s and on every "synced"; changes from elsewhere
// (a positive count) also refresh what is shown.
export function SyncWatcher({ onRemote }) {
  const remote = useRef(onRemote);
  remote.current = onRemote;
  useEffect(() => {
    refresh_sync_info();
    const stop = listen(events.synced, ({ payload }) => {
      refresh_sync_info();
      if (payload > 0) remote.current?.();
    });
    const timer = setInterval(refresh_sync_info, 30000);
    return () => {
      clearInterval(timer);
      stop.then((f) => f());
    };
  }, []);
  return null;
}

export const is_test_channel = () => read_pref('brindo.updates.test') === '1';

export function set_test_channel(on) {
  write_pref('brindo.updates.test', on ? '1' : '0');
  fire('brindo-update-channel');
}

export function set_found_update(update) {
  found_update = update ?? null;
  fire('brindo-update-found');
}

export const check_for_update = () => direct.updateCheck(is_test_channel());

function background_check() {
  check_for_update().then(set_found_update, () => {});
}

// 8 s after the first call, every 4 hours and on every change of channel; never on the phone.
export function start_update_checks() {
  if (update_checks_started || is_phone) return;
  update_checks_started = true;
  setTimeout(background_check, 8000);
  setInterval(background_check, 14400000);
  window.addEventListener('brindo-update-channel', background_check);
}

export function use_found_update() {
  useEffect(start_update_checks, []);
  return use_window_value('brindo-update-found', () => found_update);
}
