// Page start: the title, the user's text size, then the quick-capture window for "#capture"
// and the main window for anything else.
import { render } from 'preact';
import { start_stall_watchdog } from './bridge/api.js';
import { window_label } from './bridge/shell.js';
import { CaptureWindow } from './components/capture/CaptureWindow.jsx';
import { MainWindow } from './components/main/MainWindow.jsx';
import { make_main_window } from './components/main/main_window.js';
import { apply_text_scale, read_text_scale } from './lib/prefs.js';
import { take_over_older } from './lib/sent_captures.js';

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
// Thoughts sent and not answered that an earlier build kept its own way are kept as this one
// keeps them, before either window sends them again.
take_over_older(window_label);
if (window_label === 'capture') {
  document.body.classList.add('capture-body');
  render(<CaptureWindow />, root);
} else {
  // The main window's first reads go out before its first drawing.
  render(<MainWindow win={make_main_window()} />, root);
}
