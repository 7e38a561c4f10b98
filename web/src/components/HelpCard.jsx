// The help card of a view: what the list is for.
import { VIEW_TITLES } from '../lib/view_texts.js';

const CARD_KINDS = ['inbox', 'today', 'starred', 'next', 'waiting', 'scheduled', 'someday', 'reminders', 'logbook', 'projects', 'project', 'area', 'context', 'review'];

export const has_help_card = (kind) => CARD_KINDS.includes(kind);

export function HelpCard({ kind, onClose }) {
  if (!has_help_card(kind)) return null;
  return (
    <div class="help-card">
      {onClose && (
        <button class="help-close x" aria-label="Close help" title="Close" onClick={onClose}>
          ×
        </button>
      )}
      <strong>{VIEW_TITLES[kind] ?? kind}</strong>
    </div>
  );
}
