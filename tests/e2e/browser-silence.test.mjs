// A page in a browser panel cannot speak to the audience or the operator: its dialogs, permission
// requests and print requests are answered without any window, in both panels, and the panel goes on.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { execFileSync } from 'node:child_process';
import { findWindows, windowGeometry, windowsAdded, windowTree } from './support/x11.mjs';

// Asks everything a page can ask without a gesture, then reports the answers it got.
const speaking = `<!doctype html><title>speaks</title><body><p>page</p><script>
  addEventListener('load', () => setTimeout(async () => {
    alert('Внимание, зал!');
    const confirmed = confirm('Остаться?');
    const answer = prompt('Имя?', 'по умолчанию');
    window.print();
    const notification = window.Notification ? await Notification.requestPermission() : 'none';
    const located = await new Promise((resolve) =>
      navigator.geolocation.getCurrentPosition(() => resolve('granted'), (error) => resolve('error ' + error.code)));
    const query = new URLSearchParams({ confirmed, answer: String(answer), notification, located });
    fetch('/report?' + query);
  }, 0));
</script></body>`;

// Asks what a page may ask only after a click: full screen, a file and a colour.
const clicked = `<!doctype html><title>clicked</title>
<body style="margin:0"><button id="b" style="width:100vw;height:100vh">Нажмите</button>
<input id="file" type="file"><input id="colour" type="color"><script>
  addEventListener('pointermove', () => fetch('/heard'), { once: true });
  document.getElementById('b').addEventListener('click', async () => {
    document.getElementById('file').click();
    document.getElementById('colour').click();
    let fullscreen = 'entered';
    try {
      await document.documentElement.requestFullscreen();
    } catch {
      fullscreen = 'refused';
    }
    fetch('/report?fullscreen=' + fullscreen + '&element=' + Boolean(document.fullscreenElement));
  });
</script></body>`;

let host;
let site;
const reports = [];
let heard = 0;

function serve() {
  const server = createServer((request, response) => {
    if (request.url === '/heard') heard += 1;
    if (request.url.startsWith('/report'))
      reports.push(Object.fromEntries(new URL(request.url, 'http://x').searchParams));
    const page = {
      '/speaks': speaking,
      '/clicked': clicked,
      '/quiet': '<!doctype html><title>quiet</title><p>quiet</p>',
    }[request.url];
    response.writeHead(page ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    response.end(page ?? '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The pointer rests on the stage's bare top edge between tests: left over the console, it would raise
// a tooltip window of the console's own in the middle of a later test's look at the window list.
const restPointer = () => execFileSync('xdotool', ['mousemove', '1', '1']);

before(async () => {
  site = await serve();
  host = await Host.start();
  restPointer();
  await host.invoke('open_stage_window');
  await waitFor(async () => (await host.handles()).length === 2, { what: 'the stage window' });
});
after(async () => {
  await host?.stop();
  site?.close();
});

for (const parent of ['operator', 'stage']) {
  test(`a page in the ${parent} panel gets its dialogs answered and puts up no window`, async () => {
    const origin = `http://127.0.0.1:${site.address().port}`;
    const answers = async () => (await host.invoke('browser_probe', { parent })).value;
    // The panel and its page process exist before the window list is taken.
    assert.deepEqual(
      await host.invoke('browser_open', { parent, url: `${origin}/quiet`, x: 0, y: 40, width: 800, height: 600 }),
      {
        value: null,
      },
    );
    await waitFor(async () => (await host.invoke('browser_url', { parent })).value === `${origin}/quiet` && answers(), {
      what: `the ${parent} panel showing a quiet page`,
    });
    const before = windowTree();
    const seen = reports.length;
    await host.invoke('browser_navigate', { parent, url: `${origin}/speaks` });
    const report = await waitFor(() => reports[seen], { what: `the ${parent} page's answers` });
    assert.deepEqual(report, { confirmed: 'false', answer: 'null', notification: 'denied', located: 'error 1' });
    // The panel itself goes on: it answers the probe, and no window was added anywhere.
    await waitFor(answers, { what: `the ${parent} panel to answer` });
    assert.deepEqual(windowsAdded(before, windowTree()), []);
    await host.invoke('browser_close', { parent });
  });
}

for (const parent of ['operator', 'stage']) {
  test(`a click in the ${parent} panel asks for full screen, a file and a colour, and gets none of them`, async () => {
    const origin = `http://127.0.0.1:${site.address().port}`;
    const rect = { x: 0, y: 40, width: 800, height: 600 };
    const answers = async () => (await host.invoke('browser_probe', { parent })).value;
    restPointer();
    await host.invoke('browser_open', { parent, url: `${origin}/quiet`, ...rect });
    await waitFor(async () => (await host.invoke('browser_url', { parent })).value === `${origin}/quiet` && answers(), {
      what: `the ${parent} panel showing a quiet page`,
    });
    await host.invoke('browser_navigate', { parent, url: `${origin}/clicked` });
    await waitFor(
      async () => (await host.invoke('browser_url', { parent })).value === `${origin}/clicked` && answers(),
      {
        what: `the ${parent} panel showing the button`,
      },
    );
    const [window] = findWindows(parent === 'stage' ? 'Tarvelo — Сцена' : 'Tarvelo — Оператор');
    const place = windowGeometry(window);
    const before = windowTree();
    const seen = reports.length;
    // The button fills the panel; a click in its middle is a person's gesture.
    execFileSync('xdotool', ['windowraise', window]);
    // A window just raised over another can take a moment, on a busy machine, before its page hears
    // input: the pointer moves over the button until the page says it hears it, then clicks once.
    const [x, y] = [place.X + rect.x + 400, place.Y + rect.y + 300];
    const heardBefore = heard;
    let nudge = 0;
    await waitFor(
      () => {
        nudge = 1 - nudge;
        execFileSync('xdotool', ['mousemove', String(x + nudge), String(y)]);
        return heard > heardBefore;
      },
      { what: `the ${parent} page hearing the pointer` },
    );
    execFileSync('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
    const report = await waitFor(() => reports[seen], { what: `the ${parent} page's full-screen answer` });
    assert.deepEqual(report, { fullscreen: 'refused', element: 'false' });
    await waitFor(answers, { what: `the ${parent} panel to answer` });
    assert.deepEqual(windowsAdded(before, windowTree()), []);
    assert.deepEqual(windowGeometry(window), place);
    await host.invoke('browser_close', { parent });
  });
}
