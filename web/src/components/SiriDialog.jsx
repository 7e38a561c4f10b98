// Phone only: what to say to Siri, what to check when Siri can't, and a Share-sheet shortcut
// that adds an Inbox task.
import { DialogBack } from './DialogBack.jsx';

export function SiriDialog({ onClose }) {
  return (
    <DialogBack onClose={onClose}>
      <div class="dialog how-brindo" role="dialog" aria-label="Siri and Brindo">
        <h2>Siri and Brindo</h2>
        <h3>What to say</h3>
        <ul>
          <li>"Hey Siri, add to Brindo" and then the task: it lands in the Inbox.</li>
          <li>"Hey Siri, what's on my Brindo Today list?" reads your Today list aloud.</li>
        </ul>
        <h3>When Siri says it can't</h3>
        <ul>
          <li>Open Brindo once after installing it, so that the iPhone learns its phrases.</li>
          <li>In iPhone Settings &gt; Siri &gt; Apps &gt; Brindo, turn on "Use with Ask Siri".</li>
          <li>Say the app's name as it is written: Brindo.</li>
        </ul>
        <h3>Add from the Share button</h3>
        <ol>
          <li>Open the Shortcuts app and tap + to make a new shortcut.</li>
          <li>Add the action "Add to Brindo Inbox" and set its text to "Shortcut Input".</li>
          <li>In the shortcut's details, turn on "Show in Share Sheet".</li>
          <li>From then on, Share in any app offers the shortcut, and what you share becomes an Inbox task.</li>
        </ol>
        <button class="dialog-done" onClick={onClose}>
          Done
        </button>
      </div>
    </DialogBack>
  );
}
