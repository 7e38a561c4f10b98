// The quick-capture window in Chromium against the page host: leaving the window (its blur)
// hides it and keeps the typed text for its next showing, storing nothing, also across a reload
// of the page (its web process died and the window loaded it again); Escape forgets the text;
// thoughts typed ahead in one burst ("first", Enter, "second", Enter, as the desktop hands over
// keys it held while the page loaded) are stored each whole and once. Each case runs at full
// speed and with the CPU slowed six times.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { browserSession, emitEvent, invoke, openPage, until } from '../../../tools/page_host/harness.mjs';

const session = browserSession();
const FIELD = '.quick-capture input';

// A capture window on a fresh database with the field focused, the commands it sends noted (by
// name, in order), the CPU slowed `rate` times.
async function capture_window(rate) {
  const host = await session.startHost();
  const page = await openPage(session.browser, host.url, 'index.html#capture');
  await page.setViewportSize({ width: 600, height: 64 });
  const sent = [];
  page.on('request', (request) => {
    if (request.url().endsWith('/__host/invoke')) sent.push(JSON.parse(request.postData()).cmd);
  });
  if (rate > 1) await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate });
  await focused(page);
  return { host, page, sent };
}

const focused = (page) => page.waitForFunction((f) => document.activeElement === document.querySelector(f), FIELD);
const field_text = (page) => page.$eval(FIELD, (field) => field.value);
const inbox = async (page) => (await invoke(page, 'view', { view: { kind: 'inbox' } })).map((row) => row.title).sort();
// The window loses the focus, as a click into another application takes it.
const leave = (page) => page.evaluate(() => window.dispatchEvent(new Event('blur')));

for (const rate of [1, 6]) {
  const cpu = rate > 1 ? ` (CPU slowed ${rate}x)` : '';

  test(`leaving the capture window hides it and keeps the text for its next showing, storing nothing${cpu}`, async () => {
    const { host, page, sent } = await capture_window(rate);
    await page.keyboard.type('half a thought');
    await leave(page);
    await until('the window hidden', () => sent.includes('plugin:window|hide'));
    assert.equal(await field_text(page), 'half a thought');
    assert.ok(!sent.includes('capture'), sent.join());
    assert.deepEqual(await inbox(page), []);

    await page.reload();
    await focused(page);
    assert.equal(await field_text(page), 'half a thought');

    // The next showing: the shortcut brings the window up with the text, ready to go on.
    await emitEvent(host, 'capture-open');
    await focused(page);
    await page.keyboard.press('End');
    await page.keyboard.type(' and the rest');
    await page.keyboard.press('Enter');
    await until('the whole text stored', async () => (await inbox(page)).length > 0);
    assert.deepEqual(await inbox(page), ['half a thought and the rest']);
    assert.equal(await field_text(page), '');

    await page.keyboard.type('never mind');
    await page.keyboard.press('Escape');
    assert.equal(await field_text(page), '');
    await page.reload();
    await focused(page);
    assert.equal(await field_text(page), '');
    assert.deepEqual(await inbox(page), ['half a thought and the rest']);
  });

  test(`thoughts typed ahead in one burst are each stored whole and once${cpu}`, async () => {
    const { page, sent } = await capture_window(rate);
    await page.keyboard.type('first thought\nsecond thought\n');
    await until('two captures answered', async () => (await inbox(page)).length >= 2);
    assert.deepEqual(await inbox(page), ['first thought', 'second thought']);
    assert.equal(sent.filter((cmd) => cmd === 'capture').length, 2);
    assert.equal(await field_text(page), '');
  });
}
