// A page benchmark run by hand: the page host over a large database, in headless Chromium.
// Every figure is the time from the user's input to the end of the main thread's work on the
// frame that shows its result ("painted": the first animation frame that sees the result, then
// a message posted from it, which runs once that frame's style, layout and paint are done).
//
//   build/bench/tools/bench/brindo_bench_reads /tmp/bench-1k.db --tasks 1000 --build-only
//   BRINDO_PAGE_HOST=build/rel/tools/page_host/brindo-page-host \
//     node tools/bench/page_bench.mjs /tmp/bench-1k.db [/tmp/bench-100k.db ...] [--rounds 10]
//     [--only views,tick,scroll,type,start]
//
// Each database is copied first (the ticks complete tasks). For each it prints:
// - views: a click on every sidebar view (and a search typed in the search box) to its rows
//   painted, the median, p95 and slowest of `--rounds` clicks, with the backend's share (the
//   page's calls to the host, their time spans joined) and the rows in the document;
// - tick: a click on the check of Next's first row to its ticking frame, and the row gone
//   counted from the end of the page's 700 ms wait; frames in which the row showed unticked;
// - scroll: Next scrolled from top to bottom, 150 px a frame: the frame intervals, beside a
//   plain page of as many rows scrolled the same way;
// - type: keystrokes in the capture box while the switch from the Inbox to Next runs: the
//   slowest keystroke's time to its next paint (Event Timing, which reports 16 ms and more);
// - start: a page load to the main pane's rows painted, on Next and on the Inbox.
// (A release build of the page host gives the figures that matter.)
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { launchChromium, openPage, startPageHost } from '../page_host/harness.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [value] = args.splice(at, 2).slice(1);
  return value;
};
const rounds = Number(option('--rounds', '10'));
const only = new Set(option('--only', 'views,tick,scroll,type,start').split(','));
const databases = args;
if (databases.length === 0 || databases.some((a) => a.startsWith('-'))) {
  console.error('usage: node tools/bench/page_bench.mjs DATABASE... [--rounds N] [--only views,tick,scroll,type,start]');
  process.exit(2);
}

const SEARCH = 'call';
const TICK_WAIT_MS = 700;

// In every page: `__bench.painted(check)` waits for the first frame in which `check()` holds
// and answers the time once that frame is drawn; `__bench.after_paint()` the same for the next
// frame; `__bench.calls(t0, t1)` the backend's share of an interval.
function bench_helpers() {
  const message = () =>
    new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    });
  const after_paint = () => new Promise((resolve) => requestAnimationFrame(() => resolve(message())));
  const painted = (check, limit = 60000) =>
    new Promise((resolve, reject) => {
      const start = performance.now();
      const poll = () => {
        if (check()) return resolve(message());
        if (performance.now() - start > limit) return reject(new Error('timed out waiting for a frame'));
        return requestAnimationFrame(poll);
      };
      requestAnimationFrame(poll);
    });
  // The union of the page's backend calls' time spans inside [t0, t1].
  const calls = (t0, t1) => {
    const spans = performance
      .getEntriesByType('resource')
      .filter((e) => e.name.includes('/__host/invoke') && e.startTime >= t0 && e.responseEnd <= t1)
      .map((e) => [e.startTime, e.responseEnd])
      .sort((a, b) => a[0] - b[0]);
    let total = 0;
    let end = -Infinity;
    for (const [s, e] of spans) {
      if (e <= end) continue;
      total += e - Math.max(s, end);
      end = e;
    }
    return total;
  };
  performance.setResourceTimingBufferSize(100000);
  // From the page's start: the main pane showing the rows of the stored view.
  let shown = 'inbox';
  try {
    const nav = JSON.parse(localStorage.getItem('brindo.nav'));
    if (nav && nav.kind) shown = nav.kind + (nav.id ?? '');
  } catch {
    // the Inbox
  }
  const main_pane = painted(() => document.querySelector(`.task-list[data-list="${shown}"]`)?.querySelector('.task, .empty'), 120000);
  main_pane.catch(() => {});
  window.__bench = { painted, after_paint, calls, main_pane };
}

// In a page: scrolls `selector` from its top to its bottom, 150 px a frame, and answers the
// intervals between frames and the height scrolled.
async function scroll_through(selector) {
  const box = document.querySelector(selector);
  box.scrollTop = 0;
  await __bench.after_paint();
  await __bench.after_paint();
  const frames = [];
  let last = performance.now();
  await new Promise((resolve) => {
    const step = (now) => {
      frames.push(now - last);
      last = now;
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1 || frames.length >= 4000) return resolve();
      box.scrollTop += 150;
      return requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  frames.shift();
  return { frames, height: box.scrollHeight };
}

const quantile = (values, q) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
};
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)}` : '-');
const pad = (text, width) => String(text).padEnd(width);

async function run_database(source) {
  const scratch = mkdtempSync(join(tmpdir(), 'brindo-page-bench-'));
  const db = join(scratch, basename(source));
  copyFileSync(source, db);
  const host = await startPageHost({ db });
  const browser = await launchChromium();
  try {
    const page = await openPage(browser, host.url);
    page.on('crash', () => console.error('the page crashed'));
    await page.addInitScript(bench_helpers);
    await page.evaluate(bench_helpers);
    await page.waitForSelector('.task-list[data-list]');
    const side = await page.evaluate(() => window.webkit.messageHandlers.ipc.postMessage({ cmd: 'sidebar', args: {} }));
    const busiest = (items) => [...(items || [])].sort((a, b) => (b.open || 0) - (a.open || 0))[0];
    const active = side.projects.filter((p) => p.status === 'active');
    const project = busiest(active);
    const context = busiest(side.contexts);
    // Names repeat: an entry is found as the n-th of its name in the sidebar's order.
    const nth = (items, item) => items.slice(0, items.indexOf(item)).filter((i) => i.name === item.name).length;
    const open_count = Object.values(side.counts).length ? side.counts : {};
    console.log(
      `\n${basename(source)}: Inbox ${open_count.inbox}, Next ${open_count.next}, Waiting ${open_count.waiting}, ` +
        `project "${project.name}" (${project.open} open), context "${context.name}" (${context.open} open)`,
    );

    const views = [
      { label: 'Inbox', key: 'inbox', side: 'Inbox' },
      { label: 'Today', key: 'today', side: 'Today' },
      { label: 'Starred', key: 'starred', side: 'Starred' },
      { label: 'Next', key: 'next', side: 'Next Actions' },
      { label: 'Waiting', key: 'waiting', side: 'Waiting For' },
      { label: 'Scheduled', key: 'scheduled', side: 'Scheduled' },
      { label: 'Someday', key: 'someday', side: 'Someday/Maybe' },
      { label: 'Reminders', key: 'reminders', side: 'Reminders' },
      { label: 'Logbook', key: 'logbook', side: 'Logbook' },
      { label: 'a project', key: `project${project.id}`, group: 'project', name: project.name, nth: nth(active, project) },
      { label: 'a context', key: `context${context.id}`, group: 'context', name: context.name, nth: nth(side.contexts, context) },
      { label: `search "${SEARCH}"`, key: `search${SEARCH}`, search: SEARCH },
    ];

    // Goes to a view and answers [ms to rows painted, backend ms, rows in the document].
    const switch_to = (view) =>
      page.evaluate(async (v) => {
        const ready = () => {
          const list = document.querySelector(`.task-list[data-list="${CSS.escape(v.key)}"]`);
          return !!list && !!list.querySelector('.task, .empty');
        };
        let go;
        if (v.search) {
          const field = document.getElementById('search');
          field.value = v.search;
          field.dispatchEvent(new Event('input', { bubbles: true }));
          await __bench.after_paint();
          go = () => field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
        } else {
          const items = v.group
            ? document.querySelectorAll(`.side-group[data-kind="${v.group}"] .side-item`)
            : document.querySelectorAll('.sidebar > .side-item');
          const label = v.group ? v.name : v.side;
          const item = [...items].filter((b) => b.querySelector('.label')?.textContent === label)[v.nth ?? 0];
          if (!item) throw new Error(`no sidebar entry ${label}`);
          go = () => item.click();
        }
        const t0 = performance.now();
        go();
        const t1 = await __bench.painted(ready);
        return [t1 - t0, __bench.calls(t0, t1), document.querySelectorAll('.task-list .task').length];
      }, view);
    // Lets the page finish what it does after the rows show (further slices, completed rows).
    const settle = () => page.waitForTimeout(400);

    if (only.has('views')) {
      await switch_to(views.at(-1));
      const times = new Map(views.map((v) => [v.label, { total: [], backend: [], rows: 0 }]));
      for (let round = 0; round < rounds; round += 1) {
        for (const view of views) {
          const [total, backend, rows] = await switch_to(view).catch((e) => {
            throw new Error(`${view.label}: ${e.message}`);
          });
          const t = times.get(view.label);
          t.total.push(total);
          t.backend.push(backend);
          t.rows = rows;
          await settle();
        }
      }
      console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
      console.log(`views (${rounds} clicks each): median / p95 / slowest ms to rows painted; backend median; rows in the document`);
      for (const view of views) {
        const t = times.get(view.label);
        console.log(
          `  ${pad(view.label, 16)} ${pad(ms(quantile(t.total, 0.5)), 6)} ${pad(ms(quantile(t.total, 0.95)), 6)} ` +
            `${pad(ms(Math.max(...t.total)), 6)} backend ${pad(ms(quantile(t.backend, 0.5)), 5)} rows ${t.rows}`,
        );
      }
    }

    const next = views.find((v) => v.key === 'next');
    const inbox = views.find((v) => v.key === 'inbox');

    if (only.has('tick')) {
      await switch_to(next);
      await page.waitForTimeout(1000);
      const ticks = [];
      for (let i = 0; i < rounds; i += 1) {
        ticks.push(
          await page.evaluate(async () => {
            const list = document.querySelector('.task-list[data-list="next"]');
            const task = list.querySelector('.task:not(.done):not(.ticking)');
            const id = task.closest('[data-task]').dataset.task;
            const row = () => document.querySelector(`[data-task="${CSS.escape(id)}"] .task`);
            const t0 = performance.now();
            task.querySelector('.check').click();
            const ticking = await __bench.painted(() => row()?.classList.contains('ticking'));
            let unticked = 0;
            const gone = await __bench.painted(() => {
              const r = row();
              if (r && !r.classList.contains('ticking') && !r.classList.contains('done')) unticked += 1;
              return !r;
            });
            return { ticking: ticking - t0, gone: gone - t0, unticked };
          }),
        );
        await page.waitForTimeout(300);
      }
      const first = ticks.map((t) => t.ticking);
      const gone = ticks.map((t) => t.gone - TICK_WAIT_MS);
      console.log(
        `tick in Next (${rounds} ticks): ticking frame median ${ms(quantile(first, 0.5))} / slowest ${ms(Math.max(...first))} ms; ` +
          `row gone ${ms(quantile(gone, 0.5))} / slowest ${ms(Math.max(...gone))} ms after the ${TICK_WAIT_MS} ms wait; ` +
          `frames showing it unticked: ${ticks.reduce((n, t) => n + t.unticked, 0)}`,
      );
    }

    if (only.has('scroll')) {
      await switch_to(next);
      await page.waitForTimeout(1000);
      const scroll = (on, selector) => on.evaluate(scroll_through, selector);
      const summary = ({ frames, height }) =>
        `${frames.length} frames over ${height} px: median ${ms(quantile(frames, 0.5))}, p95 ${ms(quantile(frames, 0.95))}, ` +
        `slowest ${ms(Math.max(...frames))} ms, ${((100 * frames.filter((f) => f <= 25).length) / frames.length).toFixed(0)}% of frames within 25 ms`;
      const rows = await page.evaluate(
        () => window.webkit.messageHandlers.ipc.postMessage({ cmd: 'view', args: { view: { kind: 'next' } } }).then((r) => r.length),
      );
      console.log(`scroll Next (${rows} rows): ${summary(await scroll(page, 'main.main'))}`);
      const plain = await browser.newPage({ viewport: { width: 1200, height: 800 } });
      await plain.setContent(
        `<style>body{margin:0;font:14px sans-serif}#box{height:100vh;overflow:auto}.r{border:1px solid #ddd;border-radius:8px;padding:8px 10px;margin:0 28px 4px}</style>` +
          `<div id="box">${Array.from({ length: rows }, (_, i) => `<div class="r">Task ${i} with a title</div>`).join('')}</div>`,
      );
      await plain.evaluate(bench_helpers);
      const plain_frames = await scroll(plain, '#box').finally(() => plain.close());
      console.log(`  a plain page of ${rows} rows: ${summary(plain_frames)}`);
    }

    if (only.has('type')) {
      const worst = [];
      let keys = 0;
      for (let i = 0; i < rounds; i += 1) {
        await switch_to(inbox);
        await page.waitForTimeout(500);
        await page.focus('.capture input');
        await page.evaluate(() => {
          window.__keys = [];
          window.__key_observer = new PerformanceObserver((list) => {
            for (const e of list.getEntries()) if (e.name === 'keydown') window.__keys.push(e.duration);
          });
          window.__key_observer.observe({ type: 'event', durationThreshold: 16 });
          window.__switched = false;
          const item = [...document.querySelectorAll('.sidebar > .side-item')].find(
            (b) => b.querySelector('.label')?.textContent === 'Next Actions',
          );
          item.click();
          __bench
            .painted(() => document.querySelector('.task-list[data-list="next"] .task'))
            .then(() => new Promise((r) => setTimeout(r, 300)))
            .then(() => {
              window.__switched = true;
            });
        });
        while (!(await page.evaluate(() => window.__switched))) {
          await page.keyboard.press('x');
          keys += 1;
        }
        await page.waitForTimeout(200);
        const durations = await page.evaluate(() => {
          window.__key_observer.takeRecords().forEach((e) => e.name === 'keydown' && window.__keys.push(e.duration));
          window.__key_observer.disconnect();
          const field = document.querySelector('.capture input');
          if (field) field.value = '';
          return window.__keys;
        });
        worst.push(durations.length ? Math.max(...durations) : 0);
      }
      console.log(
        `type while Next arrives (${keys} keystrokes in ${rounds} switches): slowest keystroke to its paint, ` +
          `median of switches ${ms(quantile(worst, 0.5))}, slowest ${ms(Math.max(...worst))} ms (under 16 ms counts as 0)`,
      );
    }

    if (only.has('start')) {
      for (const view of [next, inbox]) {
        const loads = [];
        for (let i = 0; i < Math.min(rounds, 5); i += 1) {
          await page.evaluate((k) => {
            localStorage.setItem('brindo.openAt', 'last');
            localStorage.setItem('brindo.home', '0');
            localStorage.setItem('brindo.nav', JSON.stringify({ kind: k }));
          }, view.key);
          await page.reload();
          loads.push(await page.evaluate(() => __bench.main_pane));
          await page.waitForTimeout(500);
        }
        console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
        console.log(`start on ${view.label}: page load to rows painted, median ${ms(quantile(loads, 0.5))}, slowest ${ms(Math.max(...loads))} ms`);
      }
    }
  } finally {
    await browser.close();
    await host.stop();
    rmSync(scratch, { recursive: true, force: true });
  }
}

for (const db of databases) await run_database(db);
