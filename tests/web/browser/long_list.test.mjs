// Long lists, of which the page draws only the rows in and near the scrolled area: what that
// could break. The databases come from the read benchmark's generator: 100,000 tasks (Next
// holds over 4,000 rows) and 5,000 tasks in one project.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { before, test } from 'node:test';
import { browserSession, invoke, openPage, saveScreenshot, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const folder = mkdtempSync(join(tmpdir(), 'brindo-long-lists-'));
process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
const generator =
  process.env.BRINDO_BENCH_READS || join(import.meta.dirname, '../../../build/test/tools/bench/brindo_bench_reads');
let count = 0;

// A fresh copy of a generated database for each test.
function generated(...args) {
  count += 1;
  const db = join(folder, `long-${count}.db`);
  execFileSync(generator, [db, ...args, '--build-only'], { stdio: 'ignore' });
  return db;
}

let big;
let one_project;
before(() => {
  // The 100,000 tasks come built when ctest runs the tests (its long list, BRINDO_LONG_LIST_DB).
  big = process.env.BRINDO_LONG_LIST_DB || generated('--tasks', '100000');
  one_project = generated('--tasks', '5200', '--projects', '1');
});

const side = (label) => `.side-item:has(.label:text-is("${label}"))`;
const drawn = (page) => page.$$eval('.task-list .task', (rows) => rows.length);

// The page on a copy of `db`, showing `label` (a sidebar entry) with its rows drawn.
async function open_on(db, label, options = {}) {
  const copy = join(folder, `copy-${(count += 1)}.db`);
  execFileSync('cp', [db, copy]);
  const host = await session.startHost({ db: copy });
  const page = await openPage(session.browser, host.url, 'index.html', options);
  if (label) {
    await page.click(side(label));
    await page.waitForSelector('.task-list[data-list="next"] .task');
  }
  return page;
}

// Scrolls the main area to a fraction of its height and waits for the rows drawn there; at the
// end, as rows drawn there for the first time may change the list's height, until it stays.
async function scroll_to(page, fraction) {
  await page.waitForFunction(
    (f) => {
      const main = document.querySelector('main');
      const to = Math.round(f * (main.scrollHeight - main.clientHeight));
      if (Math.abs(main.scrollTop - to) > 1) {
        main.scrollTop = to;
        window.steady = 0;
        return false;
      }
      window.steady = (window.steady ?? 0) + 1;
      return window.steady >= 5;
    },
    fraction,
    { polling: 50 },
  );
  await page.waitForFunction(() => {
    const main = document.querySelector('main').getBoundingClientRect();
    return [...document.querySelectorAll('.task')].some((row) => {
      const box = row.getBoundingClientRect();
      return box.top >= main.top && box.bottom <= main.bottom;
    });
  });
}

// The title of a row wholly in view, below the first `skip` such rows.
const visible_title = (page, skip = 0) =>
  page.evaluate((n) => {
    const main = document.querySelector('main').getBoundingClientRect();
    const rows = [...document.querySelectorAll('.drop-wrap')].filter((row) => {
      const box = row.getBoundingClientRect();
      return box.top >= main.top + 40 && box.bottom <= main.bottom - 60;
    });
    const row = rows[Math.min(n, rows.length - 1)];
    return {
      id: row.dataset.task,
      title: row.querySelector('.title-ink').textContent,
    };
  }, skip);

// Waits until the row of task `id` has stayed in the same place for five frames: rows drawn
// for the first time are measured and may move the rows after them, and a drag started
// meanwhile would pick up whatever row came under the pointer.
const row_at_rest = (page, id) =>
  page.waitForFunction(
    (task) => {
      const row = document.querySelector(`[data-task="${CSS.escape(task)}"]`);
      const box = row?.getBoundingClientRect();
      const at = box ? `${box.top},${box.left},${box.height}` : '';
      if (!at || at !== window.rest_at) {
        window.rest_at = at;
        window.rest_frames = 0;
        return false;
      }
      window.rest_frames += 1;
      return window.rest_frames >= 5;
    },
    id,
    { polling: 'raf' },
  );

// Notes the task of every drag the page starts, so that a test can tell which row it dragged.
const note_drags = (page) =>
  page.evaluate(() => {
    window.dragged = [];
    document.addEventListener('dragstart', (event) => window.dragged.push(event.target.dataset?.task), true);
  });

// The id of the first row wholly inside the main area, of a project's task or not.
const row_in_view = (page, of_project) =>
  page.evaluate((project) => {
    const main = document.querySelector('main').getBoundingClientRect();
    const row = [...document.querySelectorAll('.drop-wrap')].find((r) => {
      const box = r.getBoundingClientRect();
      return box.top >= main.top && box.bottom <= main.bottom && !!r.querySelector('.chip.project') === project;
    });
    return row.dataset.task;
  }, of_project);

// Drags the row of task `id` onto the sidebar entry `label` once the row is at rest, and checks
// that it was that row the page dragged.
async function drag_onto_side(page, id, label) {
  await note_drags(page);
  await row_at_rest(page, id);
  await page.dragAndDrop(`[data-task="${id}"]`, side(label));
  assert.deepEqual(await page.evaluate(() => window.dragged), [id], 'the row was dragged');
}

const in_view = (page, id) =>
  page.evaluate((task) => {
    const row = document.querySelector(`[data-task="${CSS.escape(task)}"]`);
    if (!row) return false;
    const main = document.querySelector('main').getBoundingClientRect();
    const box = row.getBoundingClientRect();
    return box.top >= main.top - 1 && box.bottom <= main.bottom + 1;
  }, id);

test('a list of over 4,000 rows draws only those near the view, from its top to its end, in every look', async () => {
  const page = await open_on(big, 'Next Actions');
  const rows = (await invoke(page, 'view', { view: { kind: 'next' } })).length;
  assert.ok(rows > 4000, `${rows} rows`);
  assert.ok((await drawn(page)) < 120, `${await drawn(page)} rows drawn`);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const scale of ['1', '1.6']) {
      await page.evaluate((s) => localStorage.setItem('brindo.textScale', s), scale);
      await page.reload();
      await page.waitForSelector('.task-list[data-list="next"] .task');
      for (const [name, at] of [
        ['top', 0],
        ['middle', 0.5],
        ['bottom', 1],
      ]) {
        await scroll_to(page, at);
        assert.ok((await drawn(page)) < 120);
        await saveScreenshot(page, `long-list-${scheme}-${scale === '1' ? 100 : 160}-${name}.png`);
      }
      // The end of the list: its last group's last row is drawn, in view.
      const end = await page.evaluate(() => {
        const main = document.querySelector('main');
        return main.scrollTop + main.clientHeight >= main.scrollHeight - 2;
      });
      assert.ok(end);
    }
  }
  await page.evaluate(() => localStorage.setItem('brindo.textScale', '1'));
  await page.close();
});

// Waits until the main area's scroll and height have held for ten frames: rows drawn for the
// first time are measured, and the list corrects its height and the scroll for them.
const settled = (page) =>
  page.waitForFunction(
    () => {
      const main = document.querySelector('main');
      const at = `${main.scrollTop},${main.scrollHeight}`;
      if (at !== window.settle_at) {
        window.settle_at = at;
        window.settle_frames = 0;
        return false;
      }
      window.settle_frames += 1;
      return window.settle_frames >= 10;
    },
    null,
    { polling: 'raf' },
  );

// Where the list is: whether the main area is at its bottom with the last row and the tip under
// it wholly in view, and whether the header is in view at the top.
const ends_in_view = (page) =>
  page.evaluate(() => {
    const main = document.querySelector('main');
    const area = main.getBoundingClientRect();
    const inside = (el) => {
      const box = el?.getBoundingClientRect();
      return !!box && box.height > 0 && box.top >= area.top - 1 && box.bottom <= area.bottom + 1;
    };
    const rows = [...document.querySelectorAll('.window-item.row, .window-item.editor')];
    const last = rows.sort((a, b) => Number(b.dataset.index) - Number(a.dataset.index))[0];
    return {
      bottom: main.scrollTop + main.clientHeight >= main.scrollHeight - 2,
      last_row: inside(last) && inside(document.querySelector('.tip')),
      header: main.scrollTop === 0 && inside(document.querySelector('.main-head')),
    };
  });

test('End shows the last row and Home the header of a list of over 4,000 rows, in one press each', async () => {
  const page = await open_on(big, 'Next Actions');
  await page.click('.main-head h1');
  await page.keyboard.press('End');
  await settled(page);
  assert.deepEqual(await ends_in_view(page), { bottom: true, last_row: true, header: false }, 'after End');
  await page.keyboard.press('Home');
  await settled(page);
  assert.deepEqual(await ends_in_view(page), { bottom: false, last_row: false, header: true }, 'after Home');

  // Page Down moves most of a page, Page Up comes back; Ctrl+End and Ctrl+Home as End and Home.
  const height = await page.evaluate(() => document.querySelector('main').clientHeight);
  await page.keyboard.press('PageDown');
  await settled(page);
  const down = await page.evaluate(() => document.querySelector('main').scrollTop);
  assert.ok(down > height * 0.7 && down <= height, `Page Down moved ${down} px in an area ${height} px high`);
  await page.keyboard.press('PageUp');
  await settled(page);
  assert.equal(await page.evaluate(() => document.querySelector('main').scrollTop), 0);
  await page.keyboard.press('Control+End');
  await settled(page);
  assert.equal((await ends_in_view(page)).last_row, true, 'after Ctrl+End');
  await page.keyboard.press('Control+Home');
  await settled(page);
  assert.equal((await ends_in_view(page)).header, true, 'after Ctrl+Home');

  // In a field the keys are the field's.
  await page.click('#search');
  await page.keyboard.press('End');
  await page.keyboard.press('PageDown');
  assert.equal(await page.evaluate(() => document.querySelector('main').scrollTop), 0);
  await page.close();
});

test("the scroll bar keeps its size through a long list, and dragged to the end stays there while the rows are measured", async () => {
  const page = await open_on(big, 'Next Actions');
  await settled(page);
  const height = () => page.evaluate(() => document.querySelector('main').scrollHeight);
  const first = await height();
  // The rows' heights are estimated well: whatever part of the list is drawn and measured,
  // the list's height (and so the thumb's size and place) hardly changes.
  for (let i = 1; i <= 9; i += 1) {
    await page.evaluate((f) => {
      const main = document.querySelector('main');
      main.scrollTop = f * (main.scrollHeight - main.clientHeight);
    }, i / 10);
    await settled(page);
    const now = await height();
    assert.ok(Math.abs(now - first) < first * 0.005, `at ${i * 10}% the area's height went from ${first} to ${now} px`);
  }
  await page.evaluate(() => {
    const main = document.querySelector('main');
    main.scrollTop = main.scrollHeight;
  });
  await settled(page);
  const found = await ends_in_view(page);
  assert.ok(found.bottom && found.last_row, JSON.stringify(found));
  await page.close();
});

test('Tab walks the rows of a long list past the ones drawn at first, and back', async () => {
  const page = await open_on(big, 'Next Actions');
  await page.focus('.task-list .task .check');
  for (let i = 0; i < 240; i += 1) await page.keyboard.press('Tab');
  const forward = await page.evaluate(() => {
    const item = document.activeElement.closest('.window-item');
    return {
      index: Number(item?.dataset.index),
      task: document.activeElement.closest('[data-task]')?.dataset.task,
    };
  });
  assert.ok(forward.index > 60, `focus at item ${forward.index}`);
  assert.ok(await in_view(page, forward.task));
  for (let i = 0; i < 120; i += 1) await page.keyboard.press('Shift+Tab');
  const back = await page.evaluate(() => Number(document.activeElement.closest('.window-item')?.dataset.index));
  assert.ok(back > 10 && back < forward.index, `focus back at item ${back}`);
  await page.close();
});

test('undo of a change to a row far below the fold scrolls to that row and flashes it', async () => {
  const page = await open_on(big, 'Next Actions');
  await scroll_to(page, 0.7);
  const far = await visible_title(page, 2);
  await page.click(`[data-task="${far.id}"] .star`);
  await page.waitForSelector('.toast button:text-is("↶ Undo")');
  await scroll_to(page, 0);
  assert.equal(await in_view(page, far.id), false);
  await page.keyboard.press('Control+z');
  await page.waitForSelector(`.drop-wrap.flash[data-task="${far.id}"] .star:not(.on)`);
  assert.ok(await in_view(page, far.id));
  await page.close();
});

test('a row dragged from the top scrolls the list and drops onto a row far below', async () => {
  const page = await open_on(big, 'Next Actions');
  const first = await visible_title(page, 0);
  const target_index = 80;
  await note_drags(page);
  await row_at_rest(page, first.id);
  // The drag: press on the first row, go to the bottom edge and wait there until the target
  // row comes into view, then drop onto its middle.
  const main = await page.locator('main').boundingBox();
  const row = await page.locator(`[data-task="${first.id}"] .title-ink`).boundingBox();
  await page.mouse.move(row.x + 20, row.y + row.height / 2);
  await page.mouse.down();
  await page.mouse.move(row.x + 40, row.y + row.height / 2 + 10, { steps: 3 });
  // The area scrolls a step a frame: on a loaded machine frames come slowly, so the wait is for
  // the rows, bounded in time rather than in moves.
  let target = null;
  const give_up = Date.now() + 60000;
  for (let i = 0; !target && Date.now() < give_up; i += 1) {
    await page.mouse.move(main.x + main.width / 2, main.y + main.height - 6 - (i % 2));
    target = await page.evaluate((n) => {
      const item = document.querySelector(`.window-item[data-index="${n}"]`);
      const row = item?.querySelector('.drop-wrap');
      if (!row) return null;
      const box = row.getBoundingClientRect();
      const area = document.querySelector('main').getBoundingClientRect();
      return box.top > area.top && box.bottom < area.bottom - 60 ? row.dataset.task : null;
    }, target_index);
  }
  assert.ok(target, 'the list scrolled down to the far rows');
  // Away from the edge the scrolling stops; then onto the middle of a row in view, far below
  // the first.
  await page.mouse.move(main.x + main.width / 2, main.y + main.height / 2, { steps: 2 });
  await page.waitForFunction(
    () => {
      const top = document.querySelector('main').scrollTop;
      const still = top === window.last_top;
      window.last_top = top;
      return still;
    },
    null,
    { polling: 250 },
  );
  const onto = await visible_title(page, 3);
  const index = await page.$eval(`[data-task="${onto.id}"]`, (row) =>
    Number(row.closest('.window-item').dataset.index),
  );
  assert.ok(index > 60, `dropped onto item ${index}`);
  target = onto.id;
  await row_at_rest(page, target);
  const box = await page.locator(`[data-task="${target}"]`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await page.evaluate(() => window.dragged), [first.id], 'the first row was dragged');
  await page.waitForFunction((id) => !document.querySelector(`[data-task="${id}"]`), first.id, { timeout: 90000 });
  const detail = await invoke(page, 'task', { id: target });
  assert.ok(
    detail.steps.some((step) => step.title === first.title),
    'the dragged task became a step of the target',
  );
  await page.close();
});

test('a row deep in a long list dropped onto the sidebar moves there', async () => {
  const page = await open_on(big, 'Next Actions');
  await scroll_to(page, 0.4);
  const deep = await row_in_view(page, false);
  await drag_onto_side(page, deep, 'Someday/Maybe');
  // The move and the re-read of over 4,000 rows after it take a while on a busy machine.
  await until(
    'the dropped task in Someday/Maybe',
    async () => (await invoke(page, 'task', { id: deep })).row.list === 'someday',
    { timeout: 90_000 },
  );
  await page.waitForFunction((id) => !document.querySelector(`[data-task="${id}"]`), deep, { timeout: 90000 });
  await page.close();
});

test("a project's task dropped from Next onto Someday/Maybe leaves Next and stays in its project", async () => {
  const page = await open_on(big, 'Next Actions');
  const task = await row_in_view(page, true);
  const before = (await invoke(page, 'task', { id: task })).row;
  assert.ok(before.project_id, 'a task of a project');
  await drag_onto_side(page, task, 'Someday/Maybe');
  await page.waitForFunction((id) => !document.querySelector(`[data-task="${id}"]`), task, { timeout: 90000 });
  const after = (await invoke(page, 'task', { id: task })).row;
  assert.equal(after.list, 'someday');
  assert.equal(after.project_id, before.project_id);
  const next = await invoke(page, 'view', { view: { kind: 'next' } });
  assert.ok(!next.some((row) => row.id === task), 'not in Next');
  await page.close();
});

test("on a view switch the last view's rows take no clicks under the new title until the new rows come", async () => {
  const page = await open_on(big, 'Next Actions');
  const seen = await page.evaluate(async (label) => {
    const entry = [...document.querySelectorAll('.side-item')].find((b) => b.querySelector('.label')?.textContent === label);
    entry.click();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const list = document.querySelector('.task-list');
    return {
      title: document.querySelector('.main-head h1').textContent,
      list: list.dataset.list,
      inert: list.inert,
      loading: list.classList.contains('loading'),
    };
  }, 'Someday/Maybe');
  assert.equal(seen.title, 'Someday/Maybe');
  if (seen.list === 'next') assert.deepEqual([seen.inert, seen.loading], [true, true], 'the old rows are inert');
  await page.waitForSelector('.task-list[data-list="someday"]:not(.loading) .task');
  assert.equal(await page.$eval('.task-list', (list) => list.inert), false);
  await page.close();
});

test('the Logbook after a long list shows from its top', async () => {
  const page = await open_on(big, 'Next Actions');
  await scroll_to(page, 0.8);
  await page.click(side('Logbook'));
  await page.waitForSelector('.task-list[data-list="logbook"] .task');
  assert.equal(await page.evaluate(() => document.querySelector('main').scrollTop), 0);
  const first = await page.$eval('.task-list .group-head', (head) => head.textContent);
  assert.match(first, /^Completed \d+/);
  assert.ok((await drawn(page)) < 120);
  await page.close();
});

test('the completed part of a project of 3,000 tasks opens at the end of its long list', async () => {
  const page = await open_on(one_project, null);
  const project = { id: 'proj-0' };
  await page.evaluate((id) => {
    localStorage.setItem('brindo.nav', JSON.stringify({ kind: 'project', id }));
    sessionStorage.clear();
  }, project.id);
  await page.reload();
  await page.waitForSelector(`.task-list[data-list="project${project.id}"] .task`);
  const rows = await invoke(page, 'view', {
    view: { kind: 'project', id: project.id },
  });
  assert.ok(rows.length > 3000, `${rows.length} tasks`);
  await scroll_to(page, 1);
  await page.click('.show-completed');
  await page.waitForSelector('.group-head:has-text("Completed")');
  await scroll_to(page, 1);
  const finished = rows.filter((row) => row.status !== 'open');
  const completed = await invoke(page, 'completed', {
    view: { kind: 'project', id: project.id },
  });
  const last = completed.length ? completed[completed.length - 1] : finished[finished.length - 1];
  await page.waitForSelector(`[data-task="${last.id}"] .task.done`);
  assert.ok(await in_view(page, last.id));
  await page.close();
});

// The page loaded again as after its web process died: the web view keeps the page's session
// storage, and the page's own "pagehide" (which forgets the place on an ordinary reload) never
// ran. Deep in Next, the row at the top comes back to its place, the editor opens again, and a
// title typed and not left is back in its field, not saved.
test('a page loaded again after its web process died comes back to the row at the top, the editor and a typed title', async () => {
  const page = await open_on(big, 'Next Actions');
  await scroll_to(page, 0.75);
  const { id, title } = await visible_title(page, 2);
  await page.click(`[data-task="${id}"] .task-title`);
  await page.waitForSelector(`.inline-edit-wrap[data-task="${id}"] .detail-title:focus`);
  await page.keyboard.type(' and more');
  const typed = await page.inputValue('.detail-title');
  const tops = () =>
    page.evaluate(() => {
      const edge = document.querySelector('main').getBoundingClientRect().top;
      return [...document.querySelectorAll('.task-list [data-task]')]
        .map((e) => [e.dataset.task, e.getBoundingClientRect()])
        .filter(([, box]) => box.bottom > edge + 1)
        .slice(0, 3)
        .map(([task, box]) => [task, Math.round(box.top - edge)]);
    });
  const kept = await until('the place kept', async () => {
    const record = await page.evaluate(() => ({
      resume: sessionStorage.getItem('brindo.resume'),
      draft: sessionStorage.getItem('brindo.draft'),
    }));
    const top = JSON.parse(record.resume)?.top;
    const [first] = await tops();
    return JSON.parse(record.draft)?.text === typed && top?.id === first[0] && top.offset === first[1] && record;
  });
  const before = await tops();
  await page.addInitScript((record) => {
    if (sessionStorage.getItem('brindo.resume') !== null) return;
    sessionStorage.setItem('brindo.resume', record.resume);
    sessionStorage.setItem('brindo.draft', record.draft);
  }, kept);
  await page.reload();
  await page.waitForSelector(`.inline-edit-wrap[data-task="${id}"] .detail-title:focus`);
  assert.equal(await page.inputValue('.detail-title'), typed);
  await until(
    'the row at the top back at its place',
    async () => JSON.stringify(await tops()) === JSON.stringify(before),
  );
  assert.equal((await invoke(page, 'task', { id })).row.title, title, 'the typed title is not saved');
  await saveScreenshot(page, 'page-resumed-deep.png');
  await page.close();
});
