// The sync status and the found update as components follow them: members of the window's
// store, kept by the window's `status` (main/status.js), which each component is given.
import { useEffect, useRef } from 'preact/hooks';
import { use_store } from '../use_store.js';

export const use_sync_info = (status) => use_store(status.store, ['sync_info']).sync_info;

export const use_test_channel = (status) => use_store(status.store, ['updates_test']).updates_test;

// The update found, if any; the first use starts the update checks.
export function use_found_update(status) {
  useEffect(() => status.start_update_checks(), [status]);
  return use_store(status.store, ['found_update']).found_update;
}

// Follows the sync status while mounted; changes from elsewhere also `onRemote()`.
export function SyncWatcher({ status, onRemote }) {
  const remote = useRef(onRemote);
  remote.current = onRemote;
  useEffect(() => status.watch_sync(() => remote.current?.()), [status]);
  return null;
}
