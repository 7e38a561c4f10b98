// The phone's bar over a list, in place of the desktop header: Home, the Scheduled switch and the
// sort control, Undo and Redo as icons; under it the list's name in large type with its icon
// picker and help button. There is no hint line.
import { HomeIcon } from '../icons.jsx';
import { HelpButton } from './Header.jsx';

export function PhoneHeader({ title, icon, hasHelp, helpOpen, onHelp, sortControl, undo, onHome }) {
  const { undoLabel, canUndo, onUndo, onRedo } = undo;
  return (
    <header class="phone-head">
      <div class="phone-bar">
        <button class="home-btn" aria-label="Home" onClick={onHome}>
          {'‹ '}
          <HomeIcon />
          {' Home'}
        </button>
        <span class="phone-bar-gap" />
        {sortControl}
        <button
          class="bar-icon"
          aria-label="Undo"
          disabled={!canUndo}
          title={undoLabel ? `Undo: ${undoLabel}` : 'Nothing to undo'}
          onClick={onUndo}
        >
          ↶
        </button>
        <button class="bar-icon" aria-label="Redo" title="Redo" onClick={onRedo}>
          ↷
        </button>
      </div>
      <h1 class="big-title">
        {icon}
        <span class="big-title-text">{title}</span>
        {hasHelp && <HelpButton open={helpOpen} onClick={onHelp} />}
      </h1>
    </header>
  );
}
