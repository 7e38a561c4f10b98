// The help card of a view: what the list is for, what to do with it, and an example.
import { help_card } from '../lib/help_texts.js';

export { has_help_card } from '../lib/help_texts.js';

export function HelpCard({ kind, onClose, onHowBrindo }) {
  const card = help_card(kind);
  if (!card) return null;
  return (
    <div class="help-card">
      {onClose && (
        <button class="help-close x" aria-label="Close help" title="Close" onClick={onClose}>
          ×
        </button>
      )}
      <strong>{card.title}</strong>
      <p>{card.what}</p>
      <ul>
        {card.todo.map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
      {card.example && <p class="help-example">{card.example}</p>}
      {onHowBrindo && (
        <button class="link help-how" onClick={onHowBrindo}>
          New to Brindo? How it works
        </button>
      )}
    </div>
  );
}
