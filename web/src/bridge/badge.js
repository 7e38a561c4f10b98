// The Today count drawn for the taskbar overlay and the tray icon, sent to the shell when it
// changes.
import { badge_font_px, badge_size, badge_text } from '../lib/icons.js';
import { direct } from './api.js';

// RGBA bytes of a red disc with the count in white; [] without a 2D context.
export function draw_count_image(size, count, cx, cy, radius) {
  const canvas = document.createElement('canvas');
  canvas.width = size;
  canvas.height = size;
  const g = canvas.getContext('2d');
  if (!g) return [];
  const text = badge_text(count);
  g.fillStyle = '#b71c1c';
  g.beginPath();
  g.arc(cx, cy, radius, 0, Math.PI * 2);
  g.fill();
  g.fillStyle = '#fff';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.font = `${badge_font_px(text, radius)}px "Segoe UI", system-ui, sans-serif`;
  g.fillText(text, cx, cy + 0.08 * radius);
  return Array.from(g.getImageData(0, 0, size, size).data);
}

let last_sent = -1;

export function draw_today_badge(count) {
  if (count === last_sent) return;
  last_sent = count;
  const size = badge_size(window.devicePixelRatio);
  const overlay = count > 0 ? draw_count_image(size, count, size / 2, size / 2, size / 2 - 0.25) : [];
  const corner = count > 0 ? draw_count_image(32, count, 21, 21, 11) : [];
  direct.setBadge(count, size, overlay, corner).catch(() => {});
}
