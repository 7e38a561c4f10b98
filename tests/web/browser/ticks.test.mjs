// A tick's short wait in Chromium against the page host: `complete` goes out 700 ms after the
// click (1,300 ms in the phone layout), a second click inside the wait takes the tick back, a
// second click after it (or on the editor's check) completes nothing more, and Ctrl+Z inside
// the wait takes back the tick, never the change before it. Each case runs at full speed and
// with the CPU slowed six times.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, PHONE, toastSeen } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const DAILY = JSON.stringify({ kind: 'daily', interval: 1 });

const row = (title) => `.drop-wrap:has(.title-ink:text-is("${title}"))`;
const today = (page) => page.evaluate(() => new Date().toLocaleDateString('sv'));
const tomorrow = (page) =>
  page.evaluate(() => {
    const d = new Date();
    d.setDate(d.getDate() + 1);
    return d.toLocaleDateString('sv');
  });

// Runs in the page before its script: notes every command the page sends with its time
// (window.__sent; `answered` once it has) and every click on a check (window.__ticked). Once
// `window.__click_after_complete` names a check, it is clicked right after the next `complete`
// has gone out.
function note_commands() {
  const sent = (window.__sent = []);
  window.__ticked = [];
  const note = () => {
    const ipc = window.webkit?.messageHandlers?.ipc;
    if (!ipc || ipc.__noted) return;
    const post = ipc.postMessage.bind(ipc);
    ipc.postMessage = (message) => {
      const noted = { cmd: message.cmd, args: message.args, t: performance.now(), answered: false };
      sent.push(noted);
      const answer = post(message);
      answer.finally(() => (noted.answered = true)).catch(() => {});
      const again = window.__click_after_complete;
      if (message.cmd === 'complete' && again) {
        window.__click_after_complete = null;
        setTimeout(() => document.querySelector(again).click(), 0);
      }
      return answer;
    };
    ipc.__noted = true;
  };
  // The host's shim sets window.webkit before the page's script runs, which may send at once.
  let webkit = window.webkit;
  Object.defineProperty(window, 'webkit', {
    configurable: true,
    get: () => webkit,
    set: (value) => {
      webkit = value;
      note();
    },
  });
  note();
  window.addEventListener(
    'click',
    (event) => event.target.closest?.('.check') && window.__ticked.push(performance.now()),
    true,
  );
  // The ticking look lasts only the wait, which a loaded machine can let pass between two
  // looks from the test: an observer in the page notes that it was drawn.
  window.__ticking_seen = false;
  new MutationObserver(() => {
    if (document.querySelector('.task.ticking')) window.__ticking_seen = true;
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
}

// A page on a fresh database showing `list` with `titles` (each a daily task due today when
// `daily`), with its commands noted and the CPU slowed `rate` times; in the phone layout when
// `phone`.
async function page_with(titles, { rate, list = 'inbox', daily = false, phone = false }) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url, 'index.html', phone ? PHONE : {});
  if (phone) await page.evaluate(() => localStorage.setItem('welcome-skipped', '1'));
  const ids = {};
  const day = await today(page);
  for (const title of titles) {
    ids[title] = await invoke(page, 'capture', { title });
    if (daily) await invoke(page, 'update_task', { id: ids[title], changes: { due: day, recurrence: DAILY } });
  }
  await page.evaluate((l) => localStorage.setItem('brindo.nav', JSON.stringify({ kind: l })), list);
  await page.addInitScript(note_commands);
  await page.reload();
  await page.waitForSelector(`.task-list[data-list="${list}"] .task`);
  if (rate > 1) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  }
  return { page, ids, day };
}

const sent = (page, cmd) => page.evaluate((c) => window.__sent.filter((s) => s.cmd === c), cmd);
const due_of = async (page, id) => (await invoke(page, 'task', { id })).row.due;

// Waits in the page until 1500 ms after the last click on a check. The page's timers run in
// the order of their deadlines, so by then the tick's 700 ms timer has run, and a `complete` it
// sent (the queue is idle in these cases) is among the commands noted.
const past_the_wait = (page) =>
  page.evaluate(
    () => new Promise((resolve) => setTimeout(resolve, Math.max(0, window.__ticked.at(-1) + 1500 - performance.now()))),
  );

for (const rate of [1, 6]) {
  const cpu = rate > 1 ? ` (CPU slowed ${rate}x)` : '';

  test(`a tick sends complete 700 ms after the click, naming the occurrence seen${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Water plants'], { rate, list: 'today', daily: true });
    await page.click(`${row('Water plants')} .check`);
    await page.waitForFunction(() => window.__sent.some((s) => s.cmd === 'complete'));
    assert.ok(await page.evaluate(() => window.__ticking_seen), 'the row showed its tick during the wait');
    const [complete] = await sent(page, 'complete');
    const [clicked] = await page.evaluate(() => window.__ticked);
    assert.ok(complete.t - clicked >= 699, `sent ${complete.t - clicked} ms after the click`);
    assert.deepEqual(complete.args, { id: ids['Water plants'], occurrence: { due: day } });
    await page.waitForSelector(row('Water plants'), { state: 'detached' });
    assert.equal(await due_of(page, ids['Water plants']), await tomorrow(page));
    await page.close();
  });

  test(`two clicks complete a daily task once: inside the wait nothing is sent, after it nothing more${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Stretch', 'Read'], { rate, list: 'today', daily: true });

    // Both clicks of a double click fall inside the wait: the second takes the tick back.
    await page.dblclick(`${row('Stretch')} .check`);
    await page.waitForSelector(`${row('Stretch')} .task:not(.ticking)`);
    await past_the_wait(page);
    assert.deepEqual(await sent(page, 'complete'), []);
    assert.equal(await due_of(page, ids.Stretch), day);

    // A second click right after `complete` has gone out completes nothing more.
    await page.evaluate((id) => (window.__click_after_complete = `[data-task="${id}"] .check`), ids.Read);
    await page.click(`${row('Read')} .check`);
    await page.waitForSelector(row('Read'), { state: 'detached' });
    assert.equal(await page.evaluate(() => window.__ticked.length), 4, 'the second click came');
    assert.equal(await due_of(page, ids.Read), await tomorrow(page));

    // The editor's check is a check like the row's: a double click ticks and takes the tick
    // back, nothing is sent; one click completes once, after the wait.
    await page.click(`${row('Stretch')} .task-title`);
    await page.waitForSelector('.detail .check.big');
    await page.dblclick('.detail .check.big');
    await page.waitForSelector('.detail .check.big:not(.on)');
    await past_the_wait(page);
    assert.equal((await sent(page, 'complete')).length, 1, 'only the row\'s earlier completion');
    assert.equal(await due_of(page, ids.Stretch), day);
    await page.click('.detail .check.big');
    await page.waitForFunction(() => window.__sent.filter((s) => s.cmd === 'complete' && s.answered).length === 2);
    assert.equal(await due_of(page, ids.Stretch), await tomorrow(page));
    await page.close();
  });

  test(`Ctrl+Z inside the wait after a star keeps the star and takes back the tick${cpu}`, async () => {
    const { page, ids } = await page_with(['Task A', 'Task B'], { rate });
    await page.click(`${row('Task B')} .star`);
    await page.waitForSelector(`${row('Task B')} .star.on`);
    await page.waitForSelector('.toast button:text-is("↶ Undo")');
    // Ctrl+Z 100 ms after the click, timed in the page: its timers run in the order of their
    // deadlines, so the key comes inside the 700 ms wait however slow the machine is, where a
    // key sent from here could arrive after it.
    await page.evaluate((check) => {
      document.querySelector(check).click();
      setTimeout(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', ctrlKey: true, bubbles: true }));
      }, 100);
    }, `[data-task="${ids['Task A']}"] .check`);
    await toastSeen(page, 'Undid: Complete "Task A"');
    await page.waitForSelector(`${row('Task A')} .task:not(.ticking):not(.done)`);
    await past_the_wait(page);
    assert.deepEqual(await sent(page, 'complete'), []);
    assert.deepEqual(await sent(page, 'undo'), []);
    assert.equal((await invoke(page, 'task', { id: ids['Task B'] })).row.important, true, 'the star stays');
    assert.equal((await invoke(page, 'task', { id: ids['Task A'] })).row.status, 'open');
    assert.equal(
      await page.getAttribute('.main-head button:has-text("↶ Undo")', 'title'),
      'Undo: Star "Task B"  (Ctrl+Z)',
    );
    await page.close();
  });
}

// Does `steps` in the page as the person does them, each [ms after the step before, what, on
// what]: a click on an element, or Ctrl with a key. The page's timers run them in order however
// slow the page is (0 ms: in the same turn as the step before).
const act_in_page = (page, steps) =>
  page.evaluate(
    (list) =>
      new Promise((resolve) => {
        const next = (i) => {
          if (i === list.length) return resolve();
          const [ms, what, on] = list[i];
          const run = () => {
            if (what === 'click') document.querySelector(on).click();
            else window.dispatchEvent(new KeyboardEvent('keydown', { key: on, ctrlKey: true, bubbles: true }));
            next(i + 1);
          };
          if (ms === 0) run();
          else setTimeout(run, ms);
        };
        next(0);
      }),
    steps,
  );

const check = (id) => `[data-task="${id}"] .check`;
const star = (id) => `[data-task="${id}"] .star`;
const stored_row = async (page, id) => (await invoke(page, 'task', { id })).row;
const undo_title = (page) => page.getAttribute('.main-head button:has-text("↶ Undo")', 'title');
// Waits until the page has nothing in flight: every command it sent has answered and no row
// shows ticked.
const all_answered = (page) =>
  page.waitForFunction(() => window.__sent.every((s) => s.answered) && !document.querySelector('.task.ticking'));

for (const rate of [1, 6]) {
  const cpu = rate > 1 ? ` (CPU slowed ${rate}x)` : '';

  for (const gap of [0, 40]) {
    test(`star C, tick A ${gap} ms later, Ctrl+Z inside the wait: the tick is taken back, the star stays; Ctrl+Y ticks A again${cpu}`, async () => {
      const { page, ids } = await page_with(['Task A', 'Task C'], { rate });
      await act_in_page(page, [
        [0, 'click', star(ids['Task C'])],
        [gap, 'click', check(ids['Task A'])],
        [100, 'key', 'z'],
      ]);
      await toastSeen(page, 'Undid: Complete "Task A"');
      await all_answered(page);
      assert.equal((await stored_row(page, ids['Task A'])).status, 'open');
      assert.equal((await stored_row(page, ids['Task C'])).important, true);
      assert.deepEqual(await sent(page, 'undo'), []);
      assert.equal(await undo_title(page), 'Undo: Star "Task C"  (Ctrl+Z)');

      await act_in_page(page, [[0, 'key', 'y']]);
      await toastSeen(page, 'Redid: Complete "Task A"');
      await page.waitForSelector(row('Task A'), { state: 'detached' });
      assert.equal((await stored_row(page, ids['Task A'])).status, 'done');
      assert.equal(await undo_title(page), 'Undo: Complete "Task A"  (Ctrl+Z)');
      await page.close();
    });
  }

  for (const gap of [40, 150]) {
    test(`tick A, star C ${gap} ms later, Ctrl+Z 200 ms after: the star is undone, the tick stored; Ctrl+Y stars C again${cpu}`, async () => {
      const { page, ids } = await page_with(['Task A', 'Task C'], { rate });
      await act_in_page(page, [
        [0, 'click', check(ids['Task A'])],
        [gap, 'click', star(ids['Task C'])],
        [200, 'key', 'z'],
      ]);
      await toastSeen(page, 'Undid: Star "Task C"');
      await all_answered(page);
      assert.equal((await stored_row(page, ids['Task A'])).status, 'done');
      assert.equal((await stored_row(page, ids['Task C'])).important, false);
      assert.equal(await undo_title(page), 'Undo: Complete "Task A"  (Ctrl+Z)');
      const [complete] = await sent(page, 'complete');
      const [update] = await sent(page, 'update_task');
      assert.ok(complete.t < update.t, 'the tick went first');

      await act_in_page(page, [[0, 'key', 'y']]);
      await toastSeen(page, 'Redid: Star "Task C"');
      await all_answered(page);
      assert.equal((await stored_row(page, ids['Task C'])).important, true);
      assert.equal((await stored_row(page, ids['Task A'])).status, 'done');
      await page.close();
    });
  }

  test(`after an undone star, a tick and Ctrl+Y 200 ms later: nothing to redo, the tick stored${cpu}`, async () => {
    const { page, ids } = await page_with(['Task O', 'Task B'], { rate });
    await page.click(star(ids['Task O']));
    await page.waitForSelector(`${row('Task O')} .star.on`);
    await toastSeen(page, 'Star "Task O"');
    await act_in_page(page, [[0, 'key', 'z']]);
    await toastSeen(page, 'Undid: Star "Task O"');
    await all_answered(page);
    await act_in_page(page, [
      [0, 'click', check(ids['Task B'])],
      [200, 'key', 'y'],
    ]);
    await toastSeen(page, 'Nothing to redo');
    await page.waitForSelector(row('Task B'), { state: 'detached' });
    await all_answered(page);
    assert.equal((await stored_row(page, ids['Task O'])).important, false);
    assert.equal((await stored_row(page, ids['Task B'])).status, 'done');
    assert.deepEqual(await sent(page, 'redo'), []);
    assert.equal(await undo_title(page), 'Undo: Complete "Task B"  (Ctrl+Z)');
    await page.close();
  });

  test(`a tick, Ctrl+Z and Ctrl+Y inside the wait complete that task, not one completed and undone before${cpu}`, async () => {
    const { page, ids } = await page_with(['Task X', 'Task B'], { rate });
    await invoke(page, 'complete', { id: ids['Task X'] });
    await invoke(page, 'undo');
    await act_in_page(page, [
      [0, 'click', check(ids['Task B'])],
      [100, 'key', 'z'],
      [100, 'key', 'y'],
    ]);
    await toastSeen(page, 'Redid: Complete "Task B"');
    await page.waitForSelector(row('Task B'), { state: 'detached' });
    await all_answered(page);
    assert.equal((await stored_row(page, ids['Task B'])).status, 'done');
    assert.equal((await stored_row(page, ids['Task X'])).status, 'open');
    assert.deepEqual(await sent(page, 'redo'), []);
    await page.close();
  });

  test(`a sort, then two stars in one turn, Ctrl+Z three times: both stars, then the sort${cpu}`, async () => {
    const { page, ids } = await page_with(['Cherry', 'Apple', 'Banana'], { rate });
    await page.click('.main-head .sort-btn');
    await page.click('.sort-menu button:has-text("A to Z")');
    await page.waitForSelector('.main-head .sort-btn:text-is("Sort: A to Z ▾")');
    await act_in_page(page, [
      [0, 'click', star(ids.Apple)],
      [0, 'click', star(ids.Cherry)],
      [100, 'key', 'z'],
      [40, 'key', 'z'],
      [40, 'key', 'z'],
    ]);
    await page.waitForSelector('.main-head .sort-btn:text-is("Sort ▾")');
    await all_answered(page);
    await toastSeen(page, 'Undid: Sort');
    assert.equal((await stored_row(page, ids.Apple)).important, false);
    assert.equal((await stored_row(page, ids.Cherry)).important, false);
    assert.equal((await sent(page, 'undo')).length, 2);
    await page.close();
  });
}

// Clicks, in the page, the check standing at (`x`, `y`) as soon as it shows unticked after it
// showed ticked: the second click of a person who clicked there and clicked again as the
// first one's tick went through (the next row slid up there, or the check cleared for a daily
// task's next occurrence). Sets `window.__clicked_again` once it has.
const click_again_once_changed = (page, x, y) =>
  page.evaluate(
    ([px, py]) => {
      window.__clicked_again = false;
      let ticked = false;
      new MutationObserver((_, observer) => {
        const there = document.elementFromPoint(px, py)?.closest('.check');
        if (there?.classList.contains('on')) ticked = true;
        if (!ticked || !there || there.classList.contains('on')) return;
        observer.disconnect();
        setTimeout(() => {
          there.click();
          window.__clicked_again = true;
        }, 0);
      }).observe(document, { subtree: true, childList: true, attributes: true });
    },
    [x, y],
  );

for (const rate of [1, 6]) {
  const cpu = rate > 1 ? ` (CPU slowed ${rate}x)` : '';

  test(`a double click on the editor's check completes nothing, of a plain or a daily task, nor a row below${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Plain P', 'Daily D', 'Other O'], { rate, list: 'today', daily: true });
    await invoke(page, 'update_task', { id: ids['Plain P'], changes: { recurrence: '' } });
    for (const title of ['Plain P', 'Daily D']) {
      await page.click(`${row(title)} .task-title`);
      await page.waitForSelector('.detail .check.big');
      await page.dblclick('.detail .check.big');
      await page.waitForSelector('.detail .check.big:not(.on)');
      await past_the_wait(page);
      await page.keyboard.press('Escape');
      await page.waitForSelector('.detail', { state: 'detached' });
    }
    assert.deepEqual(await sent(page, 'complete'), []);
    for (const title of ['Plain P', 'Daily D', 'Other O']) {
      const stored = await stored_row(page, ids[title]);
      assert.equal(stored.status, 'open', title);
      if (title === 'Daily D') assert.equal(stored.due, day);
    }
    await page.close();
  });

  test(`the phone layout's tick waits 1,300 ms before it sends complete${cpu}`, async () => {
    const { page, ids } = await page_with(['Water plants'], { rate, phone: true });
    await page.click(check(ids['Water plants']));
    await page.waitForFunction(() => window.__sent.some((s) => s.cmd === 'complete'));
    assert.ok(await page.evaluate(() => window.__ticking_seen), 'the row showed its tick during the wait');
    const [complete] = await sent(page, 'complete');
    const [clicked] = await page.evaluate(() => window.__ticked);
    assert.ok(complete.t - clicked >= 1299, `sent ${complete.t - clicked} ms after the click`);
    await page.close();
  });

  test(`the editor's check clicked again as its tick went through (the next row slid up, a daily task's next occurrence shown): one completion${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Plain P', 'Daily D', 'Other O'], { rate, list: 'today', daily: true });
    await invoke(page, 'update_task', { id: ids['Plain P'], changes: { recurrence: '' } });
    await page.reload();
    await page.waitForSelector(row('Other O'));
    for (const title of ['Plain P', 'Daily D']) {
      await page.click(`${row(title)} .task-title`);
      const box = await (await page.waitForSelector('.detail .check.big')).boundingBox();
      const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
      await click_again_once_changed(page, x, y);
      await page.mouse.click(x, y);
      await page.waitForFunction(() => window.__clicked_again);
      await past_the_wait(page);
      await all_answered(page);
      const completed = (await sent(page, 'complete')).map((c) => c.args.id);
      assert.deepEqual(completed.slice(-1), [ids[title]], title);
    }
    assert.deepEqual((await sent(page, 'complete')).map((c) => c.args.id), [ids['Plain P'], ids['Daily D']]);
    assert.equal((await stored_row(page, ids['Plain P'])).status, 'done');
    assert.equal((await stored_row(page, ids['Daily D'])).due, await tomorrow(page));
    const other = await stored_row(page, ids['Other O']);
    assert.equal(other.status, 'open');
    assert.equal(other.due, day);
    await page.close();
  });

  test(`a click on a check right after a view is read, or read again under a still pointer, ticks it${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Task A', 'Task B'], { rate });
    for (const id of Object.values(ids)) await invoke(page, 'update_task', { id, changes: { due: day } });
    // The view switched from the sidebar: the pointer comes to the row as it is drawn.
    await page.click('.side-item:has(.label:text-is("Today"))');
    await page.waitForSelector('.task-list[data-list="today"] .task');
    await page.click(check(ids['Task A']));
    await page.waitForSelector(row('Task A'), { state: 'detached' });
    // Task B slid up under the pointer as Task A left: a click inside the next 300 ms is taken
    // for one meant for Task A. Past that moment, the pointer rests on Task B's check while the
    // list is read again; nothing moves under it.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 400)));
    await page.hover(check(ids['Task B']));
    const before = await page.evaluate(() => {
      window.__brindoEvent('captured', null);
      return window.__sent.length;
    });
    await page.waitForFunction((n) => window.__sent.length > n && window.__sent.every((s) => s.answered), before);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
    await page.mouse.down();
    await page.mouse.up();
    await page.waitForSelector(row('Task B'), { state: 'detached' });
    assert.equal((await stored_row(page, ids['Task A'])).status, 'done');
    assert.equal((await stored_row(page, ids['Task B'])).status, 'done');
    await page.close();
  });
}

// Makes the page's next `complete` reach the backend while the page never sees its answer, and
// reloads the page once the backend has answered: the page ends with the tick stored but still
// kept as one not stored.
function reload_after_next_complete() {
  const ipc = window.webkit.messageHandlers.ipc;
  const post = ipc.postMessage;
  ipc.postMessage = (message) => {
    if (message.cmd !== 'complete') return post(message);
    ipc.postMessage = post;
    post(message).finally(() => location.reload());
    return new Promise(() => {});
  };
}

for (const rate of [1, 6]) {
  const cpu = rate > 1 ? ` (CPU slowed ${rate}x)` : '';

  test(`a tick followed by a reload within 0.2 s is stored once, by the page loaded again${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Stretch', 'Read'], { rate, list: 'today', daily: true });
    const reloaded = page.waitForEvent('load');
    await page.evaluate((c) => {
      document.querySelector(c).click();
      setTimeout(() => location.reload(), 150);
    }, check(ids.Stretch));
    await reloaded;
    await page.waitForSelector(`${row('Read')} .check`);
    await page.waitForSelector(`${row('Stretch')}`, { state: 'detached' });
    await all_answered(page);
    assert.equal(await due_of(page, ids.Stretch), await tomorrow(page));
    assert.notEqual(await due_of(page, ids.Stretch), day);
    assert.equal(await due_of(page, ids.Read), day);
    assert.equal(await page.evaluate(() => localStorage.getItem('brindo.pendingTicks')), null);
    await page.close();
  });

  for (const [how, steps] of [
    ['a second click', (id) => [[60, 'click', check(id)]]],
    ['Ctrl+Z', () => [[60, 'key', 'z']]],
  ]) {
    test(`a tick taken back by ${how} before a reload within 0.2 s is never stored${cpu}`, async () => {
      const { page, ids, day } = await page_with(['Stretch', 'Read'], { rate, list: 'today', daily: true });
      const reloaded = page.waitForEvent('load');
      await act_in_page(page, [[0, 'click', check(ids.Stretch)], ...steps(ids.Stretch)]);
      await page.evaluate(() => setTimeout(() => location.reload(), 90));
      await reloaded;
      await page.waitForSelector(`${row('Stretch')} .task:not(.ticking)`);
      await all_answered(page);
      assert.deepEqual(await sent(page, 'complete'), [], 'the page loaded again sent no tick');
      assert.equal(await page.evaluate(() => localStorage.getItem('brindo.pendingTicks')), null);
      assert.equal(await due_of(page, ids.Stretch), day);
      await page.close();
    });
  }

  test(`a tick stored whose answer the page never saw is not stored again by the page loaded next${cpu}`, async () => {
    const { page, ids, day } = await page_with(['Stretch', 'Read'], { rate, list: 'today', daily: true });
    await page.evaluate(reload_after_next_complete);
    const reloaded = page.waitForEvent('load');
    await page.click(`${row('Stretch')} .check`);
    await reloaded;
    await page.waitForSelector(`${row('Read')} .check`);
    await page.waitForFunction(() => window.__sent.some((s) => s.cmd === 'complete'));
    await all_answered(page);
    const [again] = await sent(page, 'complete');
    assert.deepEqual(again?.args, { id: ids.Stretch, occurrence: { due: day } }, 'sent again, naming the occurrence');
    assert.equal(await due_of(page, ids.Stretch), await tomorrow(page), 'completed once');
    assert.equal(await page.evaluate(() => localStorage.getItem('brindo.pendingTicks')), null);
    await page.close();
  });
}

// A click the page has late (the shell tells when it was made, `__brindoPressMade`, just before
// it gives it): the person's wait counts from the press, so the tick waits only what is left of
// it, but shows for half the wait at least, and a second click made with the first still takes
// it back. A timer set in the page as the click comes, for half the wait, tells how late the
// page runs its timers: the complete goes out with it, not 700 ms after the click.
test('a click the page had late waits what is left of its wait from the press, half the wait at least', async () => {
  const { page, ids } = await page_with(['Twice T', 'Late L'], { rate: 1 });
  const told_made_before = (ms) => page.evaluate((age) => window.__brindoPressMade(Date.now() - age), ms);

  // Both presses of a double click made 3 s before the page has them: the second takes it back.
  await told_made_before(3000);
  await page.dblclick(check(ids['Twice T']));
  await page.waitForSelector(`${row('Twice T')} .task:not(.ticking)`);
  await past_the_wait(page);
  assert.deepEqual(await sent(page, 'complete'), []);

  await page.evaluate(() => {
    window.__half = null;
    window.addEventListener('click', () => setTimeout(() => (window.__half = performance.now()), 350), {
      capture: true,
      once: true,
    });
  });
  await told_made_before(3000);
  await page.click(check(ids['Late L']));
  await page.waitForFunction(() => window.__sent.some((s) => s.cmd === 'complete'));
  assert.ok(await page.evaluate(() => window.__ticking_seen), 'the row showed its tick');
  const [complete] = await sent(page, 'complete');
  const { clicked, half } = await page.evaluate(() => ({ clicked: window.__ticked.at(-1), half: window.__half }));
  assert.ok(complete.t - clicked >= 349, `sent ${Math.round(complete.t - clicked)} ms after the click`);
  assert.ok(half !== null && complete.t - half < 100, `sent ${Math.round(complete.t - half)} ms after half the wait`);
  await page.waitForSelector(row('Late L'), { state: 'detached' });
  assert.equal((await stored_row(page, ids['Twice T'])).status, 'open');
  await page.close();
});
