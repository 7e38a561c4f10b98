// The Projects view, the sidebar's groups, the item headers and the Weekly Review in Chromium
// against the page host.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, invoke, openPage, saveScreenshot } from '../../../tools/page_host/harness.mjs';

const session = browserSession();


async function fresh_page() {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url);
  await page.waitForSelector('.task-list[data-list="inbox"]');
  return page;
}

const group = (kind) => `.side-group[data-kind="${kind}"]`;
const row = (name) => `.project-row:has(.title:text-is("${name}"))`;

test('a project made in the Projects view opens, shows as stalled, and is reordered by drag', async () => {
  const page = await fresh_page();
  await page.click(`${group('project')} .group-open`);
  await page.waitForSelector('.projects-view .help-card');
  assert.equal(await page.$('.show-completed'), null);

  await page.fill('.projects-view .capture input', 'Car replaced');
  await page.press('.projects-view .capture input', 'Enter');
  await page.waitForSelector('.main-head .title-edit[data-v="Car replaced"]');
  await page.waitForSelector('.project-head select[aria-label="Status"]');
  await page.fill('.project-head .notes', 'A reliable car before winter');
  await page.click('.main-head');
  await page.waitForFunction(() => document.querySelector('.toast'));
  await saveScreenshot(page, 'page-project.png', { fullPage: true });

  await page.click(`${group('project')} .group-open`);
  await page.waitForSelector(row('Car replaced'));
  assert.equal(await page.textContent(`${row('Car replaced')} .chip.warn`), 'no next action');
  assert.equal(await page.textContent(`${row('Car replaced')} .count`), '0 open');
  assert.equal(await page.textContent(`${group('project')} .badge.alert`), '1');
  assert.equal(await page.$('.projects-view .help-card'), null);

  // A next action in the project takes the stall away.
  const car = (await invoke(page, 'sidebar')).projects[0].id;
  await invoke(page, 'capture', { title: 'Ask the garage', placement: { project_id: car } });
  await invoke(page, 'create_project', { title: 'Tax return' });
  await invoke(page, 'create_project', { title: 'Guitar' });
  await page.reload();
  await page.waitForSelector(row('Guitar'));
  assert.equal(await page.$(`${row('Car replaced')} .chip.warn`), null);
  assert.equal(await page.$eval(`${group('project')} .group-open`, (b) => b.textContent), 'Projects32');

  const names = () => page.$$eval('.projects-view .project-row .title', (t) => t.map((n) => n.textContent));
  const first = (await names())[0];
  const last = (await names())[2];
  const box = await page.locator(row(first)).boundingBox();
  await page.dragAndDrop(row(last), row(first), { targetPosition: { x: box.width / 2, y: 2 } });
  await page.waitForFunction((name) => document.querySelector('.projects-view .project-row .title')?.textContent === name, last);
  assert.deepEqual(
    await page.$$eval(`${group('project')} .side-item .label`, (l) => l.map((n) => n.textContent)),
    await names(),
  );
  await saveScreenshot(page, 'page-projects.png', { fullPage: true });

  // A row dropped on the middle of another project's sidebar entry becomes a task there.
  const entry = `${group('project')} .side-item:has(.label:text-is("${last}"))`;
  await page.dragAndDrop(row(first), entry);
  await page.waitForFunction(() => document.querySelectorAll('.projects-view .project-row').length === 2);
  assert.equal(await page.textContent(`${entry} .badge`), '1');

  // A Someday project takes no drop from the Active group; a deleted area's chip goes.
  const other = (await invoke(page, 'sidebar')).projects.find((p) => p.name !== last);
  const area = await invoke(page, 'create_area', { title: 'Music' });
  await invoke(page, 'update_project', { id: other.id, changes: { status: 'someday', area_id: area } });
  await page.reload();
  await page.waitForSelector(`${row(other.name)} .chip:text-is("Music")`);
  const seq = (await invoke(page, 'sidebar')).last_seq;
  await page.evaluate(() => {
    const ipc = window.webkit.messageHandlers.ipc;
    const post = ipc.postMessage.bind(ipc);
    window.__answered = [];
    ipc.postMessage = (message) => post(message).finally(() => window.__answered.push(message.cmd));
  });
  await page.dragAndDrop(row(last), row(other.name));
  // The row takes or refuses a drop in the drop's own turn, and a change it took goes into the
  // window's one queue then: a read asked for after the drop (the sync state, which a "synced"
  // event reads) is answered only after it.
  const before = await page.evaluate(() => {
    const answered = window.__answered.splice(0);
    window.__brindoEvent('synced', 0);
    return answered;
  });
  await page.waitForFunction(() => window.__answered.includes('sync_info'));
  const answered = [...before, ...(await page.evaluate(() => window.__answered))];
  assert.ok(!answered.includes('project_into'), answered.join(', '));
  assert.equal((await invoke(page, 'sidebar')).last_seq, seq);
  await invoke(page, 'delete_item', { kind: 'area', id: area });
  await page.reload();
  await page.waitForSelector(row(other.name));
  assert.equal(await page.$(`${row(other.name)} .chip`), null);

  // Finished projects on request.
  await invoke(page, 'update_project', { id: other.id, changes: { status: 'done' } });
  await page.reload();
  await page.click('.show-completed:text-is("Show completed and dropped (1)")');
  await page.waitForSelector(`.project-row.finished:has-text("${other.name}")`);
  assert.equal(await page.textContent('.show-completed'), 'Hide completed and dropped');
  await page.close();
});

test('a folded group stays folded across a reload; "+" unfolds it and adds', async () => {
  const page = await fresh_page();
  await page.click(`${group('context')} .link`);
  await page.fill('.side-add', 'calls');
  await page.press('.side-add', 'Enter');
  await page.waitForSelector(`${group('context')} .side-item .label:text-is("@calls")`);

  // Escape and blanks add nothing.
  await page.click(`${group('area')} .link`);
  await page.fill('.side-add', 'Health');
  await page.press('.side-add', 'Escape');
  await page.click(`${group('area')} .link`);
  await page.fill('.side-add', '   ');
  await page.press('.side-add', 'Enter');
  assert.equal((await invoke(page, 'sidebar')).areas.length, 0);

  await page.click(`${group('context')} .fold`);
  assert.equal(await page.getAttribute(`${group('context')} .fold`, 'title'), 'Show contexts');
  await page.click(`${group('project')} .chev-only`);
  await page.reload();
  await page.waitForSelector(`${group('context')}.folded`);
  assert.equal(await page.textContent(`${group('context')} .fold-count`), '1');
  assert.equal(await page.$(`${group('context')} .side-item`), null);
  assert.equal(await page.getAttribute(`${group('context')} .fold`, 'aria-expanded'), 'false');
  assert.ok(await page.$(`${group('project')}.folded .group-open`));
  assert.equal(await page.evaluate(() => localStorage.getItem('brindo.fold.context')), '1');

  await page.click(`${group('context')} .link`);
  await page.waitForSelector(`${group('context')}:not(.folded) .side-add:focus`);
  assert.equal(await page.evaluate(() => localStorage.getItem('brindo.fold.context')), '0');
  await page.close();
});

// Names typed at once after a click on "+", as a quick typist does (the click is the pointer's
// alone: nothing waits for the page to draw the field), at full speed and with the CPU slowed
// six times: every key lands in its field, and each add is stored. Bottom up, so that no group
// moves under the pointer when the one above it grows.
for (const rate of [1, 6]) {
  test(`three names typed quickly into the "+" fields are all stored${rate > 1 ? ` (CPU slowed ${rate}x)` : ''}`, async () => {
    const page = await fresh_page();
    if (rate > 1) await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate });
    const names = { area: 'Health', context: 'errands', project: 'Move house' };
    for (const [kind, name] of Object.entries(names)) {
      const plus = await page.locator(`${group(kind)} .link`).boundingBox();
      await page.mouse.click(plus.x + plus.width / 2, plus.y + plus.height / 2);
      await page.keyboard.type(name);
      await page.keyboard.press('Enter');
    }
    for (const [kind, name] of Object.entries(names)) {
      await page.waitForSelector(`${group(kind)} .side-item .label:text-is("${kind === 'context' ? '@' : ''}${name}")`);
    }
    const side = await invoke(page, 'sidebar');
    assert.deepEqual(
      [side.projects, side.contexts, side.areas].map((items) => items.map((item) => item.name)),
      [['Move house'], ['@errands'], ['Health']],
    );
    assert.equal(await page.$('.side-add'), null, 'no field is left open');
    await page.close();
  });
}

test('renaming, pinning to Home and deleting a context from its header; undo brings it back', async () => {
  const page = await fresh_page();
  const ctx = await invoke(page, 'create_context', { name: 'errands' });
  const name = (await invoke(page, 'sidebar')).contexts[0].name;
  await page.reload();
  await page.click(`${group('context')} .side-item:has-text("errands")`);
  const field = '.main-head .title-edit textarea';
  await page.waitForSelector(field);

  const before_seq = (await invoke(page, 'sidebar')).last_seq;
  await page.fill(field, '   ');
  await page.press(field, 'Enter');
  await page.fill(field, name);
  await page.press(field, 'Enter');
  assert.equal((await invoke(page, 'sidebar')).last_seq, before_seq);
  await page.fill(field, 'town');
  await page.press(field, 'Enter');
  await page.waitForSelector(`${group('context')} .side-item .label:text-is("town")`);

  await page.click('.pin-home:text-is("📌 Add to Home")');
  await page.waitForSelector('.pin-home.on:text-is("📌 On Home")');
  assert.equal(JSON.parse((await invoke(page, 'sidebar')).home).at(-1), `context:${ctx}`);

  await page.click('.project-head .link.danger:text-is("Delete context")');
  await page.waitForSelector('.main-head h1:text-is("Next Actions")');
  await page.keyboard.press('Control+z');
  await page.waitForSelector(`${group('context')} .side-item .label:text-is("town")`);
  await page.close();
});

test('a weekly review worked through and finished, its progress kept on this device', async () => {
  const page = await fresh_page();
  await invoke(page, 'create_project', { title: 'Stalled one' });
  await page.reload();
  await page.click('.side-item:has(.label:text-is("Weekly Review"))');
  await page.waitForSelector('.review');
  const intro = () => page.textContent('.review > p');
  assert.equal(await intro(), 'No review finished yet. Work down the list; tick each step when done.');
  const steps = '.review-step';
  assert.equal(await page.locator(steps).count(), 9);
  const badges = await page.$$eval(steps, (s) => s.map((x) => x.querySelector('.badge')?.textContent ?? null));
  assert.deepEqual(badges, [null, '0', '0', '0', '1', '0', '0', '0', null]);
  const finish = '.review button:text-is("Finish review")';
  assert.ok(await page.isDisabled(finish));

  await page.click(`${steps}:nth-of-type(1) .check`);
  await page.click(`${steps}:nth-of-type(3) .check`);
  assert.equal(await page.evaluate(() => localStorage.getItem('brindo.review')), '{"done":[0,2]}');
  await page.reload();
  await page.waitForSelector('.review-step.done');
  for (const n of [2, 4, 5, 6, 7, 8]) await page.click(`${steps}:nth-of-type(${n}) .check`);
  assert.ok(await page.isDisabled(finish));
  await page.click(`${steps}:nth-of-type(9) .check`);
  await page.click(`${steps}:nth-of-type(9) .check`);
  assert.ok(await page.isDisabled(finish), 'a ticked step clicked again is unticked');
  await page.click(`${steps}:nth-of-type(9) .check`);
  assert.ok(await page.isEnabled(finish));
  await saveScreenshot(page, 'page-review.png', { fullPage: true });

  await page.click(finish);
  await page.waitForFunction(() => !document.querySelector('.review-step.done'));
  assert.match(await intro(), /^Last review finished .+\. Work down the list; tick each step when done\.$/);
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('brindo.review')));
  assert.deepEqual(stored.done, []);
  assert.ok(Date.now() - Date.parse(stored.last) < 60000);

  await page.click(`${steps}:nth-of-type(5) button:text-is("Open")`);
  await page.waitForSelector('.projects-view');
  await page.close();
});
