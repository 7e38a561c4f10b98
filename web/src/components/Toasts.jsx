// The toast with its Undo and Redo buttons, and the error line. A toast with a button shows its
// text when it says something of its own (`say`) or names the change it offers to undo (`named`).

export function ToastBox({ toast, onUndo, onRedo, onClose }) {
  if (!toast) return null;
  if (!toast.action) {
    return (
      <div class="toast" role="status">
        <span class="toast-text">{toast.text}</span>
        <button class="x" title="Close" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
    );
  }
  const stack = toast.say && toast.redo && toast.text.length > 28;
  return (
    <div class="toast" role="status">
      {(toast.say || toast.named) && <span class="toast-text">{toast.text}</span>}
      <span class={`toast-acts${stack ? ' stack' : ''}`}>
        {toast.action === 'undo' ? <button onClick={onUndo}>↶ Undo</button> : <button onClick={onRedo}>↷ Redo</button>}
        {toast.redo && <button onClick={onRedo}>↷ Redo</button>}
      </span>
      <button class="x" title="Close" aria-label="Close" onClick={onClose}>
        ×
      </button>
    </div>
  );
}

export function ErrorLine({ error, onClear }) {
  if (!error) return null;
  return (
    <div class="error" role="alert" onClick={onClear}>
      <span class="toast-text">{error}</span> ×
    </div>
  );
}
