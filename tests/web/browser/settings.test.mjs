// The Settings menu and what it opens, against page hosts that run the desktop's shell and the
// project's sync server: sync on with its code and QR code, a second device joining by the code,
// a shared project joined by link, a Google Takeout import with a rule per list and its undo, an
// update offered by a local manifest, the Claude connection, and the phone layout.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { invoke, launchChromium, openPage, PHONE, startPageHost, saveScreenshot, toastSeen, until } from '../../../tools/page_host/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const TAKEOUT = join(here, '../../commands/tool/fixtures/takeout.zip');

let browser;
const stops = [];
const work = mkdtempSync(join(tmpdir(), 'brindo-settings-test-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

before(async () => {
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  for (const stop of stops.reverse()) await stop();
});


// brindo-sync-server on a free loopback port; answers its URL.
async function start_sync_server() {
  const exe = process.env.BRINDO_SYNC_SERVER || join(here, '../../../build/test/tools/sync_server/brindo-sync-server');
  const child = spawn(exe, ['--db', join(work, 'server.db'), '--listen', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  stops.push(() => new Promise((resolve) => (child.exitCode !== null ? resolve() : (child.once('exit', resolve), child.kill()))));
  const port = await new Promise((resolve, reject) => {
    child.once('exit', (code) => reject(new Error(`sync server ended with ${code}`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(line.trim()));
  });
  return `http://127.0.0.1:${port}`;
}

async function host_page(options = {}, context = {}, ready = '.main-head h1:not(:empty)') {
  const host = await startPageHost({ shell: true, ...options });
  stops.push(host.stop);
  const page = await openPage(browser, host.url, 'index.html', context);
  await page.waitForSelector(ready);
  return { host, page };
}

async function open_settings(page) {
  await page.click('.sidebar .gear');
  await page.waitForSelector('.settings-menu');
}

test('sync on, a second device joins by the code, and a friend joins a shared project by link', async () => {
  const env = { BRINDO_SYNC_URL: await start_sync_server() };
  const laptop = await host_page({ env });
  await open_settings(laptop.page);
  // The sync state is read as the page starts, behind its first reads; the menu may open first.
  await laptop.page.waitForFunction(() => /off ▾/.test(document.querySelector('.menu-sync-line')?.textContent));
  await laptop.page.click('.menu-sync-line');
  await laptop.page.click('.sync-panel button.primary:text-is("Turn on sync")');
  await laptop.page.waitForSelector('.sync-panel .code');
  const code = (await laptop.page.textContent('.sync-panel .code')).trim();
  assert.ok(code.length > 10);
  const qr = await laptop.page.$eval('.sync-panel .qr img', (img) => [img.getAttribute('src'), img.naturalWidth]);
  assert.match(qr[0], /^data:image\/svg\+xml/);
  assert.ok(qr[1] > 0, 'the QR image draws');
  assert.equal(await laptop.page.$$eval('.sync-panel .qr svg', (n) => n.length), 0);
  await saveScreenshot(laptop.page, 'settings-sync-on.png');
  // The second device's join needs the first one's first run on the server.
  await until('the first sync run', async () => (await invoke(laptop.page, 'sync_info')).last);

  const desk = await host_page({ env });
  await open_settings(desk.page);
  await desk.page.click('.menu-sync-line');
  await desk.page.fill('.sync-panel input[placeholder="Sync code"]', `  ${code}  `);
  await desk.page.click('.sync-panel button:text-is("Join")');
  await desk.page.waitForSelector('.sync-panel .code');
  assert.equal((await desk.page.textContent('.sync-panel .code')).trim(), code);
  await desk.page.keyboard.press('Escape');
  await desk.page.waitForSelector('.settings-menu', { state: 'detached' });

  // Share a project from the laptop.
  const project = await invoke(laptop.page, 'create_project', { title: 'Garden' });
  await laptop.page.keyboard.press('Escape');
  await laptop.page.evaluate((id) => localStorage.setItem('brindo.nav', JSON.stringify({ kind: 'project', id })), project);
  await laptop.page.reload();
  await laptop.page.waitForSelector('.main-head .title-edit[data-v="Garden"]');
  await laptop.page.click('button:text-is("Share...")');
  await laptop.page.fill('.share-panel input[placeholder="Your name"]', 'Ana');
  await laptop.page.click('.share-panel button.primary:text-is("Share")');
  await laptop.page.waitForSelector('.share-link input');
  const link = await laptop.page.inputValue('.share-link input');
  assert.match(await laptop.page.textContent('.share-link'), /Link copied\. Send it to the person/);
  await laptop.page.waitForSelector('button.shared-on:text-is("Shared (1)")');
  await saveScreenshot(laptop.page, 'share-panel.png');

  // A friend, syncing with a code of their own, joins it from the Projects view.
  const friend = await host_page({ env });
  await open_settings(friend.page);
  await friend.page.click('.menu-sync-line');
  await friend.page.click('.sync-panel button.primary:text-is("Turn on sync")');
  await friend.page.waitForSelector('.sync-panel .code');
  await friend.page.evaluate(() => localStorage.setItem('brindo.nav', JSON.stringify({ kind: 'projects' })));
  await friend.page.reload();
  await friend.page.click('button.join-shared');
  await friend.page.fill('.share-panel input[placeholder="Paste the link you were sent"]', link);
  await friend.page.waitForSelector('.share-panel:has-text("Join Garden from Ana as")');
  await friend.page.fill('.share-panel .row input[placeholder="Your name"]', 'Ben');
  await friend.page.click('.share-panel button.primary:text-is("Join")');
  await friend.page.waitForSelector('.main-head .title-edit[data-v="Garden"]');
  await friend.page.click('button.shared-on');
  await friend.page.waitForSelector('.share-panel:has-text("Shared with: Ana, Ben (you)")');
  await friend.page.waitForSelector('.share-panel button.danger:text-is("Leave...")');

  // A task of the shared project can be given to a member.
  await friend.page.fill('.capture input', 'Water the roses');
  await friend.page.press('.capture input', 'Enter');
  await friend.page.click('.task-list .task:has-text("Water the roses") .title-ink');
  await friend.page.waitForSelector('.given-to select');
  const given = await friend.page.$$eval('.given-to option', (n) => n.map((o) => o.textContent));
  assert.deepEqual(given, ['Anyone', 'Ana', 'Me']);
  await friend.page.selectOption('.given-to select', { label: 'Ana' });
  const task = (await invoke(friend.page, 'view', { view: { kind: 'project', id: await friend.page.evaluate(() => JSON.parse(localStorage.getItem('brindo.nav')).id) } }))
    .find((t) => t.title === 'Water the roses');
  await until('the task given to Ana', async () => (await invoke(friend.page, 'task', { id: task.id })).row.assignee);
});

test('a Google Takeout import with a rule per list, then its undo', async () => {
  const { page } = await host_page();
  await open_settings(page);
  await page.click('.menu-item:text-is("Import from Google Tasks...")');
  await page.waitForSelector('.settings-menu', { state: 'detached' });
  await page.waitForSelector('.import-steps');
  await page.setInputFiles('.import-todo input[type=file]', TAKEOUT);
  await page.waitForSelector('.import-lists');
  const rows = await page.$$eval('.import-row .import-name', (n) => n.map((x) => x.textContent));
  assert.deepEqual(rows, ['Shopping 1 open', 'Garden 1 open']);
  await page.selectOption('.import-row:has-text("Shopping") select', 'waiting');
  await page.selectOption('.import-row:has-text("Garden") select', 'project:Garden');
  await page.check('.import-boxes input');
  assert.equal(await page.textContent('.dialog-buttons .primary'), 'Import 2 open + 1 completed');
  await saveScreenshot(page, 'import-dialog.png');
  await page.click('.dialog-buttons .primary');
  await page.waitForSelector('.toast:has-text("Imported 2 open tasks, 0 repeating, 1 projects")');
  const waiting = await invoke(page, 'view', { view: { kind: 'waiting' } });
  assert.deepEqual(waiting.map((t) => t.title), ['Milk']);
  const side = await invoke(page, 'sidebar');
  assert.deepEqual(side.projects.map((p) => p.name), ['Garden']);
  await page.click('.toast button:has-text("Undo")');
  await until('the import undone', async () => (await invoke(page, 'view', { view: { kind: 'waiting' } })).length === 0);
  assert.equal((await invoke(page, 'sidebar')).projects.length, 0);
});

// Microsoft's sign-in and Graph services as far as the online import uses them.
async function start_fake_microsoft() {
  const answers = {
    '/graph/me/todo/lists': { value: [{ id: 'L1', displayName: 'Groceries' }, { id: 'L2', displayName: 'Waiting for' }] },
    '/graph/me/todo/lists/L1/tasks?$expand=checklistItems': {
      value: [
        { id: 'T1', title: 'Milk', status: 'notStarted' },
        { id: 'T2', title: 'Eggs', status: 'completed' },
      ],
    },
    '/graph/me/todo/lists/L2/tasks?$expand=checklistItems': { value: [{ id: 'T3', title: 'Parcel', status: 'notStarted' }] },
    '/login/token': { token_type: 'Bearer', access_token: 'token-1' },
  };
  const server = createHttpServer((req, res) => {
    req.resume();
    req.on('end', () => {
      const answer = answers[decodeURIComponent(req.url)];
      res.statusCode = answer ? 200 : 404;
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify(answer ?? { error: { message: 'no such thing' } }));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  stops.push(() => new Promise((resolve) => server.close(resolve)));
  return `http://127.0.0.1:${server.address().port}`;
}

test('Microsoft To Do: the sign-in in the browser, then a rule per list', async () => {
  const microsoft = await start_fake_microsoft();
  const db = join(work, 'mstodo.db');
  const { host, page } = await host_page({
    db,
    env: { BRINDO_DB: db, BRINDO_MSTODO_LOGIN_URL: `${microsoft}/login`, BRINDO_MSTODO_GRAPH_URL: `${microsoft}/graph` },
  });
  await open_settings(page);
  await page.click('.menu-item:text-is("Import from Microsoft To Do...")');
  await page.waitForSelector('.import-status:has-text("A Microsoft sign-in page opened in your browser.")');
  // The browser the sign-in page opened in: it follows Microsoft's redirect back to the program.
  const opened = await until('the sign-in page', async () => {
    const links = await (await fetch(new URL('__host/opened', host.url))).json();
    return links.find((link) => link.includes('/login/authorize'));
  });
  const sign_in = new URL(opened);
  const back = new URL(sign_in.searchParams.get('redirect_uri'));
  back.searchParams.set('code', 'code-1');
  back.searchParams.set('state', sign_in.searchParams.get('state'));
  await fetch(back);
  await page.waitForSelector('.import-lists');
  const rows = await page.$$eval('.import-row .import-name', (n) => n.map((x) => x.textContent));
  assert.deepEqual(rows, ['Groceries 1 open + 1 done', 'Waiting for 1 open']);
  assert.equal(await page.$$eval('.import-boxes', (n) => n.length), 0);
  await page.selectOption('.import-row:has-text("Groceries") select', 'context');
  assert.equal(await page.textContent('.dialog-buttons .primary'), 'Import 2 open tasks');
  await page.click('.dialog-buttons .primary');
  await toastSeen(page, 'Imported 2 open tasks');
  const side = await invoke(page, 'sidebar');
  // One context, named as the backend suggested it for the list.
  assert.equal(side.contexts.length, 1);
});

test('Escape closes How Brindo works and each import dialog', async () => {
  const microsoft = await start_fake_microsoft();
  const db = join(work, 'escape.db');
  const { page } = await host_page({
    db,
    env: { BRINDO_DB: db, BRINDO_MSTODO_LOGIN_URL: `${microsoft}/login`, BRINDO_MSTODO_GRAPH_URL: `${microsoft}/graph` },
  });
  for (const [item, shown] of [
    ['How Brindo works...', '.dialog.how-brindo'],
    ['Import from Google Tasks...', '.import-todo .import-steps'],
    ['Import from Microsoft To Do...', '.import-todo .import-status'],
  ]) {
    await open_settings(page);
    await page.click(`.menu-item:text-is("${item}")`);
    await page.waitForSelector(shown);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.dialog-back', { state: 'detached' });
    assert.equal(await page.$('.settings-menu'), null, item);
  }
});

// An https server with a certificate of its own, which the page host is told to trust.
async function start_update_server(manifest) {
  const key = join(work, 'update.key');
  const cert = join(work, 'update.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
    '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
  ], { stdio: 'ignore' });
  const server = createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
    res.setHeader('content-type', 'application/json');
    res.end(JSON.stringify(manifest));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  stops.push(() => new Promise((resolve) => server.close(resolve)));
  return { url: `https://127.0.0.1:${server.address().port}/latest.json`, cert };
}

test('an update offered by the manifest, and the Claude connection', async () => {
  const update = await start_update_server({
    version: '9.9.9',
    notes: 'Faster sync\n  for big lists\nNew icons',
    platforms: { 'linux-x86_64': { url: 'https://127.0.0.1:1/brindo.AppImage', signature: 'c2ln' } },
  });
  const db = join(work, 'update.db');
  const { host, page } = await host_page({
    db,
    env: { BRINDO_DB: db, BRINDO_UPDATE_URL: update.url },
    args: ['--update-ca', update.cert],
  });
  await open_settings(page);
  assert.equal(await page.$$eval('.menu-update', (n) => n.length), 0);
  assert.equal(await page.textContent('.menu-info:has-text("Data") .ell'), 'update.db');
  await page.click('.menu-item:text-is("Check for updates")');
  await page.waitForSelector('.menu-update');
  assert.match(await page.textContent('.menu-update'), /Version 9\.9\.9 is ready/);
  assert.equal(await page.textContent('.update-notes'), 'Faster sync for big lists\nNew icons');
  await page.waitForSelector('.gear .update-dot[title="Version 9.9.9 is ready: open Settings to install it"]');
  await saveScreenshot(page, 'settings-update.png');

  await page.click('.menu-item:text-is("Connect to Claude...")');
  await toastSeen(page, 'Connected. Restart the Claude app');
  const config = JSON.parse(readFileSync(join(host.folder, '.config/Claude/claude_desktop_config.json'), 'utf8'));
  assert.deepEqual(config.mcpServers.brindo.args, ['--mcp']);
  await open_settings(page);
  await page.click('.menu-item:text-is("Connect to Claude...")');
  await toastSeen(page, 'Already connected. Restart the Claude app');
});

test('the phone layout: the welcome screen of an unsynced phone, then a list', async () => {
  const { page } = await host_page({}, PHONE, '.welcome');
  assert.match(await page.textContent('.welcome'), /📷 Scan code/);
  await saveScreenshot(page, 'phone-welcome.png');
  await page.click('.welcome button:text-is("Use without sync")');
  await page.waitForSelector('.app.phone .phone-head');
  assert.equal(await page.evaluate(() => localStorage.getItem('welcome-skipped')), '1');
  await invoke(page, 'capture', { title: 'Call the plumber' });
  await invoke(page, 'capture', { title: 'Buy stamps' });
  await page.reload();
  await page.waitForSelector('.app.phone .task-list .task');
  assert.equal(await page.$$eval('.welcome', (n) => n.length), 0);
  assert.equal(await page.isVisible('.sidebar'), false);
  await saveScreenshot(page, 'phone-layout.png');
});
