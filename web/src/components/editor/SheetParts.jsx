// The task editor's phone sheet: its bar (grab handle and Done), the bar of a task that just
// arrived shared from another app, and the full-screen viewer of an attachment.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { attachment_type } from '../../lib/editor.js';

export function SheetBar({ close }) {
  const start = useRef(null);
  return (
    <div
      class="sheet-bar"
      onTouchStart={(event) => {
        start.current = event.touches[0]?.clientY ?? null;
      }}
      onTouchEnd={(event) => {
        const y = event.changedTouches[0]?.clientY;
        if (start.current !== null && y !== undefined && y - start.current > 70) close();
        start.current = null;
      }}
    >
      <span class="sheet-grab" />
      <button type="button" class="sheet-done" onClick={close}>
        Done
      </button>
    </div>
  );
}

// "Attach to another task...": a search among the open tasks; choosing one attaches this one.
export function SharedBar({ task_id, attach }) {
  const [searching, set_searching] = useState(false);
  const [text, set_text] = useState('');
  const [hits, set_hits] = useState([]);
  const wanted = useRef('');
  useEffect(() => {
    const q = text.trim();
    wanted.current = q;
    if (!q) return set_hits([]);
    api.view({ kind: 'search', id: q }).then(
      (rows) => {
        if (wanted.current !== q) return;
        set_hits(rows.filter((r) => r.status === 'open' && r.id !== task_id).slice(0, 8));
      },
      () => wanted.current === q && set_hits([]),
    );
    return undefined;
  }, [text, task_id]);
  if (!searching) {
    return (
      <div class="shared-bar">
        Shared into your Inbox.
        <button type="button" onClick={() => set_searching(true)}>
          Attach to another task...
        </button>
      </div>
    );
  }
  return (
    <div class="shared-bar">
      <input
        autoFocus
        placeholder="Find the task"
        value={text}
        onInput={(event) => set_text(event.currentTarget.value)}
      />
      <button
        type="button"
        class="x small"
        title="Cancel"
        onClick={() => {
          set_searching(false);
          set_text('');
        }}
      >
        ×
      </button>
      {hits.length > 0 && (
        <div class="shared-hits">
          {hits.map((row) => (
            <button type="button" key={row.id} onClick={() => attach(row)}>
              {row.title}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

// The attachment's bytes shown full screen: a picture, or anything else in a frame.
export function Viewer({ file, close }) {
  const [shown, set_shown] = useState(null);
  useEffect(() => {
    let url = '';
    let live = true;
    api.attachmentData(file.id).then(
      (bytes) => {
        if (!live) return;
        const data = bytes instanceof ArrayBuffer ? bytes : new Uint8Array(bytes);
        const type = attachment_type(file.name);
        url = URL.createObjectURL(new Blob([data], { type }));
        set_shown({ url, image: type.startsWith('image/') });
      },
      (error) => {
        if (!live) return;
        window.alert(String(error));
        close();
      },
    );
    return () => {
      live = false;
      if (url) URL.revokeObjectURL(url);
    };
    // A file is loaded once: its name goes with its id, and a failed load closes the viewer through
    // the close it was opened with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [file.id]);
  return (
    <div class="viewer">
      <div class="viewer-head">
        <span>{file.name}</span>
        <button type="button" onClick={close}>
          Done
        </button>
      </div>
      {shown &&
        (shown.image ? (
          <img src={shown.url} alt={file.name} />
        ) : (
          <iframe sandbox="" src={shown.url} title={file.name} />
        ))}
    </div>
  );
}
