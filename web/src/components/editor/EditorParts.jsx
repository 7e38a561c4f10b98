// The lower parts of the task editor: the link and phone buttons under the notes, the
// attachment chips, the completion history and the footer.
import { api } from '../../bridge/api.js';
import { created_text, done_times_text, history_lines, size_text } from '../../lib/editor.js';
import { attachment_icon } from '../../lib/icons.js';
import { find_links, find_phone_numbers, is_tel_link, link_label, phone_source } from '../../lib/links.js';
import { PhoneButton } from '../links/Phone.jsx';

export function NoteLinks({ title, notes, steps, phone }) {
  const all = find_links(notes);
  const links = all.filter((l) => !is_tel_link(l));
  const phones = find_phone_numbers(
    phone_source(
      title,
      notes,
      (steps || []).map((s) => s.title),
      all.filter(is_tel_link),
    ),
  );
  if (links.length === 0 && phones.length === 0) return null;
  return (
    <div class="note-links">
      {phones.map((no) => (
        <PhoneButton key={no.e164} no={no} phone={phone} />
      ))}
      {links.map((link) => (
        <button type="button" key={link} title={link} onClick={() => api.openLink(link).catch(() => {})}>
          ↗ {link_label(link)}
        </button>
      ))}
    </div>
  );
}

export function Files({ attachments, remove, open }) {
  if (!attachments || attachments.length === 0) return null;
  return (
    <div class="files-inline">
      {attachments.map((file) => (
        <span class="file-chip" key={file.id}>
          <button type="button" class="chip" title="Open" onClick={() => open(file)}>
            {attachment_icon(file.name)} {file.name}
            <span class="muted"> {size_text(file.size)}</span>
          </button>
          <button type="button" class="x small" title="Remove" onClick={() => remove(file.id)}>
            ×
          </button>
        </span>
      ))}
    </div>
  );
}

export function History({ detail, today }) {
  return (
    <div class="history-inline muted small">
      {history_lines(detail.history, today).map((line, i) => (
        <div key={i}>{line}</div>
      ))}
    </div>
  );
}

export function Footer({ detail, history_open, toggle_history, make_project, remove }) {
  const total = detail.history_total || 0;
  return (
    <div class="detail-foot">
      {total > 0 ? (
        <button type="button" class="link" title="When it was done" onClick={toggle_history}>
          {done_times_text(total, history_open)}
        </button>
      ) : (
        <span />
      )}
      {detail.created_at && <span class="muted">{created_text(detail.created_at)}</span>}
      {detail.row.status === 'open' && (
        <button type="button" class="link" title="Its steps become the project's next actions" onClick={make_project}>
          Make it a project
        </button>
      )}
      <button type="button" class="link danger" onClick={remove}>
        Delete
      </button>
    </div>
  );
}
