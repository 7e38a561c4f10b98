// The header above a list: the title with its icon, the help button, the sort control and the
// hint line; then the Undo, Redo and Home buttons.
import { shortcut_hint } from '../../lib/phone.js';
import { FolderIcon, HomeIcon, ListGlyph } from '../icons.jsx';

export function UndoRedoButtons({ undoLabel, canUndo, onUndo, onRedo }) {
  return (
    <>
      <button
        disabled={!canUndo}
        title={undoLabel ? `Undo: ${undoLabel}${shortcut_hint('Ctrl+Z')}` : 'Nothing to undo'}
        onClick={onUndo}
      >
        ↶ Undo
      </button>
      <button class="redo-btn" title={`Redo${shortcut_hint('Ctrl+Y')}`} onClick={onRedo}>
        ↷ Redo
      </button>
    </>
  );
}

// The "?" after a view's title that opens and closes its help card.
export function HelpButton({ open, onClick }) {
  return (
    <button
      class={`help-q${open ? ' on' : ''}`}
      title="What is this list, and how to use it"
      aria-label="Help"
      onClick={onClick}
    >
      ?
    </button>
  );
}

export function Header({ kind, title, icon, hint, hasHelp, helpOpen, onHelp, sortControl, undo, onHome }) {
  return (
    <header class="main-head">
      {icon ? (
        <span class="title-icon">{icon}</span>
      ) : (
        <span class="title-icon" aria-hidden="true">
          {kind === 'projects' ? <FolderIcon /> : <ListGlyph kind={kind} />}
        </span>
      )}
      <div class="head-title">
        <div class="head-line">
          <h1>{title}</h1>
          {hasHelp && <HelpButton open={helpOpen} onClick={onHelp} />}
          {sortControl}
        </div>
        {hint && <div class="hint">{hint}</div>}
      </div>
      <div class="head-buttons">
        <UndoRedoButtons {...undo} />
        <button class="home-link" title="Home" aria-label="Home" onClick={onHome}>
          <HomeIcon />
        </button>
      </div>
    </header>
  );
}
