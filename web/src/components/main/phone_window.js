// The main window's phone-only habits: back Home by a swipe from the left edge or a pull down,
// sync and the calendar woken whenever the page shows, the shared and tapped task taken, Home
// again after ten minutes away, and the page scrolled back after the keyboard goes.
import { useEffect, useRef } from 'preact/hooks';
import { api } from '../../bridge/api.js';
import { events } from '../../bridge/events.js';
import { listen } from '../../bridge/shell.js';
import { is_edge_swipe, pull_down_end, pull_down_move, pull_down_start } from '../../lib/gestures.js';
import { is_phone } from '../../lib/phone.js';
import { read_open_at } from '../../lib/prefs.js';

const NOT_FOR_PULL = '.sheet, .settings-menu, .dialog-back, .modal';

export function use_phone_window({ mainRef, homeShown, goHome, openTask, setShared }) {
  const latest = useRef(null);
  latest.current = { homeShown, goHome, openTask, setShared };

  useEffect(() => {
    if (!is_phone) return undefined;
    const visible = () => document.visibilityState === 'visible';
    const take = () => {
      api.takeShared().then(
        (id) => {
          if (id) {
            latest.current.setShared?.(id);
            latest.current.openTask(id);
          }
        },
        () => {},
      );
      api.takeTapped().then(
        (id) => id && latest.current.openTask(id),
        () => {},
      );
    };
    const timers = [];
    const take_soon = () => {
      timers.push(setTimeout(take, 700), setTimeout(take, 2500));
    };
    let hidden_at = 0;
    const on_visibility = () => {
      if (!visible()) {
        hidden_at = Date.now();
        return;
      }
      api.syncResume().catch(() => {});
      api.calendarNow().catch(() => {});
      take_soon();
      if (hidden_at && Date.now() - hidden_at > 600000 && read_open_at() === 'home') {
        document.activeElement?.blur?.();
        latest.current.goHome();
      }
    };
    if (visible()) {
      api.syncResume().catch(() => {});
      api.calendarNow().catch(() => {});
      take_soon();
    }
    const ready = listen(events.shared_ready, () => visible() && take());

    // Gestures that lead Home.
    let edge = null;
    let pull = null;
    const on_start = (event) => {
      if (latest.current.homeShown || event.touches.length !== 1) {
        edge = pull = null;
        return;
      }
      const touch = event.touches[0];
      edge = { x: touch.clientX, y: touch.clientY };
      pull = event.target.closest?.(NOT_FOR_PULL) ? null : pull_down_start(event, mainRef.current);
    };
    const on_move = () => {
      pull = pull_down_move(pull);
    };
    const on_end = (event) => {
      const touch = event.changedTouches?.[0];
      const home =
        (edge && touch && is_edge_swipe(edge, { x: touch.clientX, y: touch.clientY })) || pull_down_end(pull, event);
      edge = pull = null;
      if (home && !latest.current.homeShown) latest.current.goHome();
    };
    window.addEventListener('touchstart', on_start, { passive: true });
    window.addEventListener('touchmove', on_move, { passive: true });
    window.addEventListener('touchend', on_end);

    // After the keyboard closes the page may stay scrolled.
    const settle = () => {
      for (const wait of [80, 400]) {
        timers.push(
          setTimeout(() => {
            const field = document.activeElement;
            const typing = field && /^(INPUT|TEXTAREA|SELECT)$/.test(field.tagName);
            if (!typing && (window.scrollY || document.documentElement.scrollTop)) window.scrollTo(0, 0);
          }, wait),
        );
      }
    };
    document.addEventListener('focusout', settle);
    window.visualViewport?.addEventListener('resize', settle);
    document.addEventListener('visibilitychange', on_visibility);
    return () => {
      for (const t of timers) clearTimeout(t);
      ready.then((f) => f());
      window.removeEventListener('touchstart', on_start);
      window.removeEventListener('touchmove', on_move);
      window.removeEventListener('touchend', on_end);
      document.removeEventListener('focusout', settle);
      window.visualViewport?.removeEventListener('resize', settle);
      document.removeEventListener('visibilitychange', on_visibility);
    };
  }, [mainRef]);
}
