// The page host serves the embedded page, and a page in Chromium invokes real commands
// through it, receives events and is refused what the desktop refuses. A second host on the
// first one's port ends at once, before it opens anything.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { request } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { emitEvent, hostExecutable, invoke, launchChromium, openPage, startPageHost } from './harness.mjs';

let host;
let browser;

before(async () => {
  host = await startPageHost();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

test('the page is served with its policy and its files', async () => {
  const index = await fetch(new URL('index.html', host.url));
  assert.equal(index.status, 200);
  assert.match(index.headers.get('content-type'), /^text\/html/);
  assert.match(index.headers.get('content-security-policy'), /script-src 'self'/);
  const html = await index.text();
  assert.match(html, /<script src="\/__host\/shim.js"><\/script>/);
  const script = await fetch(new URL('assets/app.js', host.url));
  assert.match(script.headers.get('content-type'), /^text\/javascript/);
  const fallback = await fetch(new URL('no/such/page', host.url));
  assert.equal(await fallback.text(), html);
});

test('replies go out uncompressed to a client that accepts brotli and gzip', async () => {
  const accepts = { 'accept-encoding': 'gzip, deflate, br' };
  const script = await fetch(new URL('assets/app.js', host.url), { headers: accepts });
  assert.equal(script.headers.get('content-encoding'), null);
  assert.equal(Number(script.headers.get('content-length')), (await script.arrayBuffer()).byteLength);
  const reply = await fetch(new URL('__host/invoke', host.url), {
    method: 'POST',
    headers: accepts,
    body: JSON.stringify({ cmd: 'sidebar', args: {} }),
  });
  assert.equal(reply.headers.get('content-encoding'), null);
  assert.ok('ok' in (await reply.json()));
});

test('a page in Chromium captures a task through the real router and sees the event', async () => {
  const page = await openPage(browser, host.url);
  const id = await invoke(page, 'capture', { title: 'From Chromium' });
  assert.match(id, /^[0-9a-f-]{36}$/);
  const inbox = await invoke(page, 'view', { view: { kind: 'inbox' } });
  assert.deepEqual(inbox.map((row) => row.title), ['From Chromium']);
  assert.equal(await invoke(page, 'plugin:app|version'), '0.2.112');
  await assert.rejects(invoke(page, 'plugin:window|close', { label: 'main' }), {
    message: 'Command plugin:window|close not allowed by ACL',
  });
  await assert.rejects(invoke(page, 'nope'), { message: 'Command nope not found' });

  await page.evaluate(() => {
    window.seen = [];
    const previous = window.__brindoEvent;
    window.__brindoEvent = (name, payload) => {
      window.seen.push([name, payload]);
      if (previous) previous(name, payload);
    };
  });
  await emitEvent(host, 'synced', 2);
  await page.waitForFunction(() => window.seen.some(([name]) => name === 'synced'));
  assert.deepEqual(await page.evaluate(() => window.seen.find(([n]) => n === 'synced')), ['synced', 2]);

  const shots = process.env.BRINDO_SCREENSHOT_DIR;
  if (shots) {
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, 'page-host.png') });
  }
  await page.close();
});

// One raw request with the headers given as they are (fetch puts its own Host); gives the status
// and the body.
function rawRequest(url, method, headers, body = '') {
  return new Promise((resolve, reject) => {
    const target = new URL(url);
    const req = request(
      { host: target.hostname, port: target.port, path: target.pathname, method, headers, setHost: false },
      (res) => {
        let text = '';
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => resolve({ status: res.statusCode, body: text }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

test('a request naming another site in its Host or Origin is refused and runs nothing', async () => {
  const own = `127.0.0.1:${new URL(host.url).port}`;
  const invokeUrl = new URL('__host/invoke', host.url).href;
  const capture = (title) => JSON.stringify({ cmd: 'capture', args: { title } });
  const cases = [
    { what: 'a foreign Host', headers: { host: 'evil.example' } },
    { what: 'a foreign Host with the port', headers: { host: `evil.example:${new URL(host.url).port}` } },
    { what: 'a foreign Origin', headers: { host: own, origin: 'http://evil.example' } },
    { what: 'a null Origin', headers: { host: own, origin: 'null' } },
  ];
  for (const c of cases) {
    const headers = { ...c.headers, 'content-type': 'text/plain' };
    const reply = await rawRequest(invokeUrl, 'POST', headers, capture(`Forged ${c.what}`));
    assert.equal(reply.status, 403, c.what);
    const page = await rawRequest(new URL('index.html', host.url).href, 'GET', c.headers);
    assert.equal(page.status, 403, c.what);
  }
  // The host's own pages and tools without a browser's headers are answered as before.
  const ownHeaders = { host: own, origin: `http://${own}`, 'content-type': 'text/plain' };
  assert.equal((await rawRequest(invokeUrl, 'POST', ownHeaders, capture('Own site'))).status, 200);
  assert.equal((await rawRequest(invokeUrl, 'POST', { host: `localhost:${new URL(host.url).port}` }, capture('Local'))).status, 200);
  const inbox = await fetch(invokeUrl, {
    method: 'POST',
    body: JSON.stringify({ cmd: 'view', args: { view: { kind: 'inbox' } } }),
  });
  const titles = (await inbox.json()).ok.map((row) => row.title);
  assert.equal(titles.filter((t) => t.startsWith('Forged')).length, 0);
  assert.ok(titles.includes('Own site'));
});

// Runs the host to its end, or kills it after 30 s (one that got the port serves on); gives its
// exit status and what it wrote to standard error.
function runHost(args, env) {
  return new Promise((resolve) => {
    const child = spawn(hostExecutable(), args, { stdio: ['ignore', 'ignore', 'pipe'], env: { ...process.env, ...env } });
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), 30_000);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

test('a host with the shell on a port another host listens on ends cleanly before it opens anything', async () => {
  const port = new URL(host.url).port;
  const folder = mkdtempSync(join(tmpdir(), 'brindo-page-host-taken-'));
  try {
    const db = join(folder, 'brindo.db');
    const ended = await runHost(['--db', db, '--shell', '--port', port], { HOME: folder });
    // Exactly the one line: under AddressSanitizer a use of freed memory would add its report.
    assert.deepEqual(ended, {
      code: 1,
      signal: null,
      stderr: `brindo-page-host: cannot listen on 127.0.0.1:${port}: Address already in use\n`,
    });
    assert.equal(existsSync(db), false);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
