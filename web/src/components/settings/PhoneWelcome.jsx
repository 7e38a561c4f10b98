// Phone only: the first screen of a phone that does not sync yet. It joins the computer's sync
// by the scanned or typed code and waits for the first tasks to arrive.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { error_text } from '../../bridge/shell.js';
import { scan_qr_code } from '../../bridge/scanner.js';

const POLLS = 120;

export function PhoneWelcome({ onDone, onSkip }) {
  const [code, set_code] = useState('');
  const [waiting, set_waiting] = useState(false);
  const [error, set_error] = useState('');
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  // Polls once a second until the first run has ended, at most 120 times.
  async function wait_for_tasks() {
    for (let i = 0; i < POLLS && alive.current; i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const info = await api.syncInfo().catch(() => null);
      if (info?.error) throw info.error;
      if (info?.last && !info.running) break;
    }
    if (alive.current) onDone();
  }

  async function join(text) {
    set_error('');
    try {
      await api.syncEnable(text);
      set_waiting(true);
      await wait_for_tasks();
    } catch (e) {
      if (!alive.current) return;
      set_waiting(false);
      set_error(error_text(e));
    }
  }

  async function scan() {
    set_error('');
    try {
      const scanned = await scan_qr_code();
      if (scanned) await join(scanned);
    } catch (e) {
      set_error(error_text(e));
    }
  }

  if (waiting) {
    return (
      <div class="welcome">
        <h1>Brindo</h1>
        <p>Getting your tasks...</p>
      </div>
    );
  }
  return (
    <div class="welcome">
      <h1>Brindo</h1>
      <p>
        Already using Brindo on your computer? There, open Settings, then Sync, and scan the code it shows. Your lists
        come over and stay the same on both.
      </p>
      <button class="primary" onClick={scan}>
        📷 Scan code
      </button>
      <details>
        <summary>Type the code instead</summary>
        <input placeholder="Sync code" value={code} onInput={(event) => set_code(event.currentTarget.value)} />
        <button disabled={!code.trim()} onClick={() => join(code)}>
          Join
        </button>
      </details>
      {error && <p class="danger">{error}</p>}
      <button class="link" onClick={onSkip}>
        Use without sync
      </button>
    </div>
  );
}
