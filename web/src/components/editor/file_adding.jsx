// Adding files to the edited task: dropped on the editor (desktop), pasted into it, chosen in
// the shell's dialog (desktop) or the file input (phone), and the phone's "Paste picture".
import { useRef, useState } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { open_files } from '../../bridge/shell.js';
import { paste_failed_text, send_name } from '../../lib/editor.js';

// The files a drop or paste carries: its files, else its items of kind "file".
function carried_files(data) {
  if (!data) return [];
  if (data.files && data.files.length > 0) return [...data.files];
  return [...(data.items || [])]
    .filter((i) => i.kind === 'file')
    .map((i) => i.getAsFile())
    .filter(Boolean);
}

// The most a dropped or pasted file may hold, and the backend's words when it holds more; the
// page says them itself before reading the file, which is never read whole only to be refused.
const MAX_DROPPED_BYTES = 64 * 1024 * 1024;
const TOO_LARGE_TEXT =
  'This file is larger than 64 MB, too large to drop or paste; choose it in the file dialog instead.';

// The file's bytes as Base64 text, the compact form the bridge carries (a list of numbers costs
// many times the file).
function base64_of(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.lastIndexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

// `box` is the editor's element; answers whether files are dragged over it, its drag handlers,
// its paste handler and the quick bar's file buttons.
export function use_file_adding({ id, act, sheet, box }) {
  const [dropping, set_dropping] = useState(false);
  const file_input = useRef(null);

  async function attach_files(files) {
    if (files.length === 0) return;
    await act(
      async () => {
        for (const file of files) {
          if (file.size > MAX_DROPPED_BYTES) throw TOO_LARGE_TEXT;
          await api.addAttachmentBytes(id, send_name(file.name), await base64_of(file));
        }
      },
      { task: id },
    );
  }
  const drops = sheet
    ? {}
    : {
        onDragOver: (event) => {
          if (!event.dataTransfer?.types?.includes('Files')) return;
          event.preventDefault();
          if (!dropping) set_dropping(true);
        },
        onDragLeave: (event) => {
          if (!box.current?.contains(event.relatedTarget)) set_dropping(false);
        },
        onDrop: (event) => {
          set_dropping(false);
          const files = carried_files(event.dataTransfer);
          if (files.length === 0) return;
          event.preventDefault();
          event.stopPropagation();
          attach_files(files);
        },
      };
  const paste_picture = (failure) =>
    act(
      async () => {
        if (!(await api.pastePicture(id, 'picture'))) throw failure;
      },
      { task: id },
    );
  const on_paste = (event) => {
    const data = event.clipboardData;
    const files = carried_files(data);
    if (files.length > 0) {
      event.preventDefault();
      attach_files(files);
      return;
    }
    const types = [...(data?.types || [])];
    if (!sheet || types.includes('text/plain') || types.includes('text/uri-list')) return;
    event.preventDefault();
    paste_picture(paste_failed_text(types));
  };

  const add_file = async () => {
    if (sheet) return file_input.current?.click();
    try {
      const chosen = await open_files({ multiple: true, title: 'Attach files or pictures' });
      if (!chosen) return;
      const paths = Array.isArray(chosen) ? chosen : [chosen];
      if (paths.length > 0) act(() => api.addAttachments(id, paths), { task: id });
    } catch {
      // the dialog could not open: nothing chosen
    }
  };
  const files_button = (
    <>
      <button
        type="button"
        class="datebtn"
        title={sheet ? 'Add a file or picture' : 'Add a file or picture (or paste it, or drop it on this item)'}
        onClick={add_file}
      >
        <span class="ico">📎</span>Add file
      </button>
      {sheet && (
        <button
          type="button"
          class="datebtn"
          title="Add the picture you copied"
          onClick={() => paste_picture('No picture to paste. Copy one first (in Photos: Share, then Copy Photo).')}
        >
          <span class="ico">📋</span>Paste picture
        </button>
      )}
      {sheet && (
        <input
          type="file"
          multiple
          hidden
          ref={file_input}
          onChange={(event) => {
            const input = event.currentTarget;
            const chosen = [...(input.files || [])];
            input.value = '';
            attach_files(chosen);
          }}
        />
      )}
    </>
  );

  return { dropping, drops, on_paste, files_button };
}
