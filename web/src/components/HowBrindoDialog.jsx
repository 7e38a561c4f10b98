// The dialog that explains the method and the lists; a press on the backdrop or Escape closes it.
import { lists_at_a_glance, method_steps } from '../lib/help_texts.js';
import { DialogBack } from './DialogBack.jsx';

export function HowBrindoDialog({ onClose }) {
  return (
    <DialogBack onClose={onClose}>
      <div class="dialog how-brindo" role="dialog" aria-label="How Brindo works">
        <h2>How Brindo works</h2>
        <p class="muted">
          Getting Things Done is a way to keep track of everything you need to do, so your mind can stay on the task in
          front of you. Brindo is built around its five steps.
        </p>
        <ol>
          {method_steps.map(([name, text]) => (
            <li key={name}>
              <b>{name}.</b> {text}
            </li>
          ))}
        </ol>
        <h3>The lists at a glance</h3>
        <dl class="glance">
          {lists_at_a_glance.map(([term, text]) => [
            <dt key={`t${term}`}>{term}</dt>,
            <dd key={`d${term}`}>{text}</dd>,
          ])}
        </dl>
        <p class="small muted">Each list has its own explanation: click the ? next to its title.</p>
        <button class="dialog-done" onClick={onClose}>
          Done
        </button>
      </div>
    </DialogBack>
  );
}
