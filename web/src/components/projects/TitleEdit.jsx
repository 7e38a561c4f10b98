// The title of a project, area or context view as a rename field: one line, Enter leaves it,
// Escape puts the stored name back, leaving it saves a changed, non-blank name.
import { useEffect, useState } from 'preact/hooks';

export function TitleEdit({ value, onSave }) {
  const [text, set_text] = useState(value);
  useEffect(() => set_text(value), [value]);
  return (
    <span class="title-edit" data-v={text || ' '}>
      <textarea
        rows={1}
        spellcheck={false}
        title="Click to rename"
        aria-label="Name"
        value={text}
        onInput={(event) => set_text(event.currentTarget.value.replace(/\r?\n|\r/g, ' '))}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            event.currentTarget.blur();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            const field = event.currentTarget;
            set_text(value);
            setTimeout(() => field.blur(), 0);
          }
        }}
        onBlur={(event) => {
          const typed = event.currentTarget.value.trim();
          if (typed && typed !== value) onSave(typed);
          else set_text(value);
        }}
      />
    </span>
  );
}
