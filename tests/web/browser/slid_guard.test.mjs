// A check that slid under a still pointer takes no click for a moment, counted from the press
// itself (its event's time stamp) against the frame that showed the slide: a page busy before
// that frame (after the list was drawn) or busy when the press comes (its handler runs late)
// must not shorten it, and the next task is not ticked.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const BUSY_MS = 1000;

const check = (id) => `.task-list [data-task="${id}"] .check`;

// Runs in the page: once the row `window.__leaving` is gone from the list, keeps the page busy
// where `window.__busy` says ("drawn": after the list was drawn, before the frame that shows it;
// "press": after that frame was painted, when the press comes) and calls `__slid_shown()` right
// after that frame's paint. Notes the presses' times (`__presses`) and the paint's (`__painted`).
function watch_slide() {
  window.__presses = [];
  document.addEventListener('pointerdown', (event) => window.__presses.push(event.timeStamp), true);
  const busy = () => {
    const end = performance.now() + window.__busy_ms;
    while (performance.now() < end);
  };
  new MutationObserver(() => {
    const id = window.__leaving;
    if (!id || document.querySelector(`.task-list [data-task="${id}"]`)) return;
    window.__leaving = null;
    if (window.__busy === 'drawn') busy();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.__painted = performance.now();
        window.__slid_shown();
        if (window.__busy === 'press') busy();
      };
      channel.port2.postMessage(null);
    });
  }).observe(document, { subtree: true, childList: true });
}

for (const busy of ['drawn', 'press']) {
  test(`a check that slid under the pointer takes no click at once, the page busy when ${busy === 'drawn' ? 'the list was drawn' : 'the press comes'}`, async () => {
    const host = await session.startHost();
    const page = await openPage(session.browser, host.url);
    let shown = null;
    await page.exposeFunction('__slid_shown', () => shown?.());
    await page.addInitScript(watch_slide);
    // A run in which the press came later than a moment after the paint (a loaded machine held
    // the test up) says nothing: it is made again.
    for (let round = 0; ; round += 1) {
      const ids = [];
      for (const title of ['Task A', 'Task B', 'Task C']) ids.push(await invoke(page, 'capture', { title }));
      await page.reload();
      await page.waitForSelector(check(ids[2]));
      await page.evaluate(([id, kind, ms]) => Object.assign(window, { __leaving: id, __busy: kind, __busy_ms: ms }), [
        ids[0],
        busy,
        BUSY_MS,
      ]);
      const slid = new Promise((resolve) => (shown = resolve));
      const box = await page.locator(check(ids[0])).boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await slid;
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await until('Task A stored done', async () => (await invoke(page, 'task', { id: ids[0] })).row.status === 'done');
      await page.waitForTimeout(1500); // a tick of Task B would have been sent by now
      const { presses, painted } = await page.evaluate(() => ({ presses: window.__presses, painted: window.__painted }));
      const late = presses.at(-1) - painted;
      if (late > 250 && round < 3) {
        for (const id of ids) await invoke(page, 'delete_task', { id });
        continue;
      }
      assert.ok(late <= 250, `the press came ${Math.round(late)} ms after the paint`);
      assert.equal((await invoke(page, 'task', { id: ids[1] })).row.status, 'open', 'Task B was ticked');
      break;
    }
    await page.close();
  });
}

// A press the shell held behind keys reaches the page after the list moved: the shell tells when
// it was made (`__brindoPressMade`) just before it gives it. The press acts on the row that stood
// at the pressed place through a moment before it was made, not on the row the click lands on;
// one made just after a row slid there acts on none.
test('a press that comes after the list moved acts on what stood there when it was made, or on nothing', async () => {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  let shown = null;
  await page.exposeFunction('__slid_shown', () => shown?.());
  await page.addInitScript(watch_slide);
  for (const made of ['before the slide', 'just after the slide']) {
    const ids = [];
    for (const title of ['A', 'B', 'C', 'D']) ids.push(await invoke(page, 'capture', { title: `${made} ${title}` }));
    await page.reload();
    await page.waitForSelector(check(ids[3]));
    await page.evaluate((id) => Object.assign(window, { __leaving: id, __busy: 'none', __busy_ms: 0 }), ids[0]);
    const slid = new Promise((resolve) => (shown = resolve));
    const a = await page.locator(check(ids[0])).boundingBox();
    const b = await page.locator(check(ids[1])).boundingBox();
    await page.mouse.click(a.x + a.width / 2, a.y + a.height / 2);
    const pressed_b = await page.evaluate(() => Date.now());
    await slid;
    // The press on B's place, told as made then (A still there) or 50 ms after the frame without
    // A was painted.
    await page.evaluate(
      (at) => window.__brindoPressMade(at ?? performance.timeOrigin + window.__painted + 50),
      made === 'before the slide' ? pressed_b : null,
    );
    await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
    await until('A stored done', async () => (await invoke(page, 'task', { id: ids[0] })).row.status === 'done');
    await page.waitForTimeout(1500); // a tick would have been sent by now
    const status = async (i) => (await invoke(page, 'task', { id: ids[i] })).row.status;
    assert.equal(await status(2), 'open', `made ${made}: the row that slid under the press was ticked`);
    assert.equal(await status(1), made === 'before the slide' ? 'done' : 'open', `made ${made}: B`);
    for (const id of ids) await invoke(page, 'delete_task', { id });
  }
  await page.close();
});
