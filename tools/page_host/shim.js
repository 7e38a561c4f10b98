// The page host's stand-in for the desktop shell's page-side API, loaded before the page's
// own script: window.webkit.messageHandlers.ipc.postMessage({cmd, args}) posts the call to the
// host, which runs it through the real command router; backend events are long-polled and
// handed to window.__brindoEvent(name, payload), as the desktop shell does. A raw answer (a
// file's bytes) comes as {"$brindoBytes": Base64} and reaches the page as an ArrayBuffer.
(() => {
  const label = location.hash === '#capture' ? 'capture' : 'main';

  const raw = (answer) =>
    answer !== null && typeof answer === 'object' && !Array.isArray(answer) &&
    Object.keys(answer).length === 1 && typeof answer.$brindoBytes === 'string';
  const buffer = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0)).buffer;

  async function postMessage(message) {
    const response = await fetch('/__host/invoke', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ cmd: message.cmd, args: message.args, mark: message.mark, label }),
    });
    const answer = await response.json();
    if ('err' in answer) throw new Error(answer.err);
    return raw(answer.ok) ? buffer(answer.ok.$brindoBytes) : answer.ok;
  }
  window.webkit = { messageHandlers: { ipc: { postMessage } } };

  let after = -1;
  async function poll() {
    for (;;) {
      try {
        const response = await fetch(`/__host/events?after=${after}`);
        for (const event of await response.json()) {
          after = event.seq;
          if (typeof window.__brindoEvent === 'function') window.__brindoEvent(event.name, event.payload);
        }
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 500));
      }
    }
  }
  poll();
})();
