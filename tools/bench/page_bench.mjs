// A page benchmark run by hand: the page host over a large database, in headless Chromium.
// Times, in the page, from the click to the first frame that shows the result: switching to
// every fixed view, and ticking a task off in the longest list. Typing in the capture box sends
// nothing to the backend, so it never waits on it.
//
//   build/test/tools/bench/brindo_bench_reads /tmp/bench.db --build-only
//   BRINDO_PAGE_HOST=build/test/tools/page_host/brindo-page-host node tools/bench/page_bench.mjs /tmp/bench.db
//
// (A release build of the page host gives the figures that matter.)
import { launchChromium, openPage, startPageHost } from '../page_host/harness.mjs';

const db = process.argv[2];
if (!db) {
  console.error('usage: node tools/bench/page_bench.mjs DATABASE');
  process.exit(2);
}
const host = await startPageHost({ db });
const browser = await launchChromium();
const page = await openPage(browser, host.url);
page.on('crash', () => console.error('the page crashed'));
await page.waitForSelector('.task-list[data-list]');

// Clicks `selector` and waits for an element matching `ready`, then for the next frame;
// answers the milliseconds.
const timed = (selector, ready) =>
  page.evaluate(
    ([sel, check]) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        document.querySelector(sel).click();
        const poll = () => {
          if (document.querySelector(check)) requestAnimationFrame(() => resolve(performance.now() - t0));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    [selector, ready],
  );

const VIEWS = [
  ['Inbox', 'inbox'], ['Today', 'today'], ['Starred', 'starred'], ['Next Actions', 'next'], ['Waiting For', 'waiting'],
  ['Scheduled', 'scheduled'], ['Someday/Maybe', 'someday'], ['Reminders', 'reminders'], ['Logbook', 'logbook'],
];
const sizes = {};
for (let round = 0; round < 3; round += 1) {
  for (const [label, key] of VIEWS) {
    const [elapsed, backend] = await page.evaluate(
      ([l, k]) =>
        new Promise((resolve) => {
          const item = [...document.querySelectorAll('.side-item')].find((b) => b.querySelector('.label')?.textContent === l);
          performance.clearResourceTimings();
          const t0 = performance.now();
          item.click();
          const poll = () => {
            if (!document.querySelector(`.task-list[data-list="${k}"]`)) return requestAnimationFrame(poll);
            return requestAnimationFrame(() => {
              const total = performance.now() - t0;
              const calls = performance
                .getEntriesByType('resource')
                .filter((e) => e.name.includes('/__host/invoke') && e.responseEnd <= t0 + total);
              resolve([total, calls.reduce((sum, e) => sum + e.duration, 0)]);
            });
          };
          poll();
        }),
      [label, key],
    );
    sizes[label] = await page.evaluate(() => document.querySelectorAll('.task-list .task').length);
    if (process.env.BENCH_VERBOSE || round === 2) {
      const page_ms = elapsed - backend;
      console.log(`switch to ${label}: ${elapsed.toFixed(0)} ms, of which the page ${page_ms.toFixed(0)} ms (${sizes[label]} rows)`);
    }
  }
}

// Ticking in the longest list: click to the frame that shows the row ticking.
const [longest] = Object.entries(sizes).sort((a, b) => b[1] - a[1])[0];
const key = VIEWS.find(([l]) => l === longest)[1];
await page.evaluate(
  (l) => [...document.querySelectorAll('.side-item')].find((b) => b.querySelector('.label')?.textContent === l).click(),
  longest,
);
await page.waitForSelector(`.task-list[data-list="${key}"]`);
await page.waitForTimeout(3000); // the rest of the rows are drawn in slices
const rows = await page.evaluate(() => document.querySelectorAll('.task-list .task').length);
for (let i = 0; i < 3; i += 1) {
  const tick = await timed('.task-list .task:not(.done):not(.ticking) .check', '.task.ticking');
  console.log(`tick in ${longest} (${rows} rows): ${tick.toFixed(0)} ms to the ticking frame`);
  await page.waitForFunction(() => !document.querySelector('.task.ticking'), null, { timeout: 60000 });
}
await browser.close();
await host.stop();
