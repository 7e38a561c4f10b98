// Page start: the title, the user's text size, then the quick-capture window for "#capture"
// and the main window for anything else.
import { render } from 'preact';
import { start_stall_watchdog } from './bridge/api.js';
import { window_label } from './bridge/shell.js';
import { ask_box_early } from './components/box_draft.js';
import { CaptureWindow, ask_window_early } from './components/capture/CaptureWindow.jsx';
import { MainWindow } from './components/main/MainWindow.jsx';
import { make_main_window } from './components/main/main_window.js';
import { apply_text_scale, read_text_scale } from './lib/prefs.js';

document.title = 'Brindo';
apply_text_scale(read_text_scale());
start_stall_watchdog();

// A file dropped outside a drop zone is ignored rather than opened in place of the page.
for (const type of ['dragover', 'drop']) {
  window.addEventListener(type, (event) => {
    if (event.dataTransfer?.types?.includes('Files') && !event.defaultPrevented) event.preventDefault();
  });
}

const root = document.getElementById('root');
if (window_label === 'capture') {
  ask_window_early();
  document.body.classList.add('capture-body');
  render(<CaptureWindow />, root);
} else {
  // The main window's first reads go out before its first drawing.
  ask_box_early();
  render(<MainWindow win={make_main_window()} />, root);
}
