// The main window's parts wired to the page: its store, its controller over the command table
// and the shell, and refs of the elements the controller and the keys reach (the main area, the
// capture and search boxes), which the views fill in.
import { api } from '../../bridge/api.js';
import { draw_today_badge } from '../../bridge/badge.js';
import { app_version, listen } from '../../bridge/shell.js';
import { is_phone } from '../../lib/phone.js';
import { make_window_controller } from './window_controller.js';
import { initial_window_state, make_store } from './window_state.js';

export function make_main_window() {
  const dom = { main: { current: null }, capture: { current: null }, search: { current: null } };
  const store = make_store(initial_window_state());
  const env = {
    listen,
    app_version,
    draw_badge: draw_today_badge,
    blur: () => document.activeElement?.blur?.(),
    scroll_top: () => {
      if (dom.main.current) dom.main.current.scrollTop = 0;
    },
    phone: is_phone,
  };
  return { store, controller: make_window_controller({ store, api, env }), dom };
}
