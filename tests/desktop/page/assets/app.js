// A small stand-in page for the desktop tests: it asks the shell for its version and the
// sidebar, shows every event it receives, and keeps a record the tests read back.
const record = { calls: {}, events: [], ready: false };
window.brindoTest = record;

const label = location.hash === '#capture' ? 'capture' : 'main';
const root = document.getElementById('root');
root.innerHTML = `<h1>Brindo</h1><p class="label">${label} window</p>
  <ul id="calls"></ul><h2>Events</h2><ul id="events"></ul>`;

function show(list, text) {
  const item = document.createElement('li');
  item.textContent = text;
  document.getElementById(list).appendChild(item);
}

// Calls the shell and keeps the outcome under `key`: {ok: result} or {err: message}.
record.call = (key, cmd, args = {}) =>
  window.webkit.messageHandlers.ipc.postMessage({ cmd, args }).then(
    (ok) => {
      record.calls[key] = { ok };
      show('calls', `${cmd}: ${JSON.stringify(ok)}`);
    },
    (e) => {
      record.calls[key] = { err: e instanceof Error ? e.message : String(e) };
      show('calls', `${cmd} failed: ${record.calls[key].err}`);
    },
  );

// The desktop tests read the page back through the shell: every change is posted as
// "page_report", which only the tests' shell answers.
function report() {
  const state = { label, ready: record.ready, calls: record.calls, events: record.events,
    href: location.href, visible: document.visibilityState, filePick: !!record.filePick,
    file: record.file === undefined ? null : record.file,
    heading: getComputedStyle(document.querySelector('h1')).color };
  window.webkit.messageHandlers.ipc.postMessage({ cmd: 'page_report', args: state }).catch(() => {});
}

// Steps the desktop tests ask for with events named "test-...".
const steps = {
  'test-navigate': () => {
    location.href = 'file:///etc/hostname';
    window.open('https://example.com/');
    setTimeout(report, 700);
  },
  'test-refused': async () => {
    await record.call('refused', 'plugin:window|show', { label });
    await record.call('unknown', 'no_such_command');
    report();
  },
  'test-bytes': async (id) => {
    // Garbage enough for full collections, which take the objects the page holds no reference
    // to (WebKit's handler objects among them, with anything set on them).
    for (let round = 0; round < 30; round += 1) {
      const junk = [];
      for (let i = 0; i < 100000; i += 1) junk.push({ i, text: `x${i}` });
    }
    await record.call('sidebar again', 'sidebar');
    await record.call('bytes', 'attachment_data', { id });
    const got = record.calls.bytes.ok;
    if (got !== undefined) {
      record.calls.bytes.ok = { kind: Object.prototype.toString.call(got),
        bytes: got instanceof ArrayBuffer ? Array.from(new Uint8Array(got)) : got };
    }
    report();
  },
  // A file input over the whole page, for the desktop's chooser; what it picks is reported.
  'test-file': () => {
    if (label !== 'main') return;
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.zip,.json,application/zip,application/json';
    input.className = 'file-pick';
    input.addEventListener('change', () => {
      const file = input.files[0];
      record.file = file ? { name: file.name, size: file.size } : null;
      report();
    });
    document.body.appendChild(input);
    record.filePick = true;
    report();
  },
  'test-capture': async (title) => {
    if (label !== 'capture') return;
    await record.call('capture', 'capture', { title });
    await record.call('captured', 'plugin:event|emit', { event: 'captured' });
    await record.call('hide', 'plugin:window|hide', { label });
    report();
  },
};

window.__brindoEvent = (name, payload) => {
  record.events.push({ name, payload: payload === undefined ? null : payload });
  if (!name.startsWith('test-')) show('events', `${name} ${JSON.stringify(payload)}`);
  if (steps[name]) steps[name](payload);
  else report();
};

document.addEventListener('visibilitychange', report);

Promise.all([record.call('version', 'plugin:app|version'), record.call('sidebar', 'sidebar')]).then(
  () => {
    record.ready = true;
    report();
  },
);
