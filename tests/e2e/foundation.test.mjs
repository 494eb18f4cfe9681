import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { webProcesses } from './support/processes.mjs';
import { findWindows, minimumSize, screenSize, windowGeometry, windowScreenshot } from './support/x11.mjs';

const RELEASE = readFileSync(new URL('../../VERSION', import.meta.url), 'utf8').trim();

describe('the program under Xvfb', () => {
  let host;

  before(async () => {
    host = await Host.start();
  });
  after(async () => {
    await host?.stop();
  });

  test('opens one operator window with its title and size on the app page', async () => {
    const windows = await waitFor(
      () => findWindows('Tarvelo — Оператор').length > 0 && findWindows('Tarvelo — Оператор'),
      {
        what: 'the operator window',
      },
    );
    assert.equal(windows.length, 1);
    const rect = await host.rect();
    assert.deepEqual([rect.width, rect.height], [1280, 800]);
    const geometry = windowGeometry(windows[0]);
    assert.deepEqual([geometry.WIDTH, geometry.HEIGHT], [1280, 800]);
    const [screenWidth, screenHeight] = screenSize();
    assert.ok(Math.abs(geometry.X - (screenWidth - 1280) / 2) <= 2, `x ${geometry.X} is not centred`);
    assert.ok(Math.abs(geometry.Y - (screenHeight - 800) / 2) <= 2, `y ${geometry.Y} is not centred`);
    assert.deepEqual(minimumSize(windows[0]), [960, 640]);
    assert.equal(await host.url(), 'tarvelo://localhost/index.html');
    assert.equal((await host.handles()).length, 1);
    assert.equal(await host.title(), 'Tarvelo');
    await host.settle();
    mkdirSync('test-results', { recursive: true });
    windowScreenshot(windows[0], 'test-results/host-operator.png');
  });

  test('the pre-paint theme script runs by its compiled-in hash', async () => {
    await host.execute("localStorage.setItem('tarvelo.theme', 'light'); location.reload();");
    await host.waitForPage();
    // Only the pre-paint script sets the root's own background; the bootstrap does not.
    assert.equal(await host.execute('return document.documentElement.style.backgroundColor'), 'rgb(238, 241, 247)');
    assert.equal(await host.execute('return document.documentElement.dataset.theme'), 'light');
    await host.execute("localStorage.removeItem('tarvelo.theme')");
  });

  test('an inline script whose hash is not compiled in is blocked', async () => {
    const outcome = await host.executeAsync(`
      const done = arguments[0];
      let violation = null;
      document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineRan = true;';
      document.head.appendChild(script);
      setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 200);`);
    assert.equal(outcome.ran, false);
    assert.match(outcome.violation, /^script-src/);
  });

  test('the served page carries the policy with a style nonce', async () => {
    const styleNonce = await host.execute("return document.querySelector('style').nonce");
    assert.match(styleNonce, /^[A-Za-z0-9+/=]{16,}$/);
  });

  test('a command round-trips and an unknown one is rejected with a message', async () => {
    assert.deepEqual(await host.invoke('host_info'), { value: { host_version: RELEASE, sdk_version: '1.0' } });
    assert.deepEqual(await host.invoke('no_such_command'), { error: 'Неизвестная команда «no_such_command»' });
  });

  test('a call without the page secret is refused before any command runs', async () => {
    const answer = await host.executeAsync(`
      const done = arguments[0];
      window.webkit.messageHandlers.tarvelo
        .postMessage({ kind: 'invoke', name: 'host_info', payload: '{}' })
        .then(
          (value) => done({ resolved: value }),
          // The host answers every call as text, in the message of the reply's rejection.
          (e) => done(JSON.parse(e.message)),
        );`);
    assert.equal(answer.ok, false);
    assert.equal(answer.error, 'Вызов отклонён: источник не подтверждён');
  });

  test('an event written as JSON text reaches the listeners, and text that is not JSON is refused', async () => {
    const answer = await host.executeAsync(`
      const done = arguments[0];
      const bridge = window.__TARVELO_HOST__;
      const heard = [];
      bridge.listen('probe:written', (message) => heard.push(message.payload));
      (async () => {
        const refused = await bridge.emitJson('probe:written', '{"cut":').then(() => null, String);
        await bridge.emitJson('probe:written', '{"blocks":[1,"блок"]}');
        const wait = () => (heard.length ? done({ refused, heard }) : setTimeout(wait, 10));
        wait();
      })();`);
    assert.equal(answer.refused, 'Вызов отклонён: источник не подтверждён');
    assert.deepEqual(answer.heard, [{ blocks: [1, 'блок'] }]);
  });

  test('page timers keep their pace while the window is hidden', async (t) => {
    const [id] = findWindows('Tarvelo — Оператор');
    await host.execute(`
      window.__ticks = [];
      window.__timer = setInterval(() => window.__ticks.push([document.visibilityState, performance.now()]), 100);`);
    execFileSync('xdotool', ['windowunmap', '--sync', id]);
    // Ten ticks while hidden, however long a busy machine takes for them; their spacing in the
    // page's own time is what a throttled timer (one tick a second) would show.
    const hidden = await waitFor(
      async () => {
        const ticks = (await host.execute('return window.__ticks')).filter(([state]) => state === 'hidden');
        return ticks.length >= 10 && ticks;
      },
      { what: 'ten timer ticks while hidden' },
    );
    execFileSync('xdotool', ['windowmap', '--sync', id]);
    await host.execute('clearInterval(window.__timer)');
    const gaps = hidden
      .slice(1)
      .map(([, at], i) => at - hidden[i][1])
      .sort((a, b) => a - b);
    const median = gaps[Math.floor(gaps.length / 2)];
    t.diagnostic(`a 100 ms timer ticked every ${median.toFixed(0)} ms (median) while hidden`);
    assert.ok(median < 500, `a 100 ms timer ticked every ${median.toFixed(0)} ms while hidden`);
  });

  test("the page's web process shares a few heaps, unless the environment already says how many", async () => {
    const [page] = webProcesses(host.driver.pid);
    const environment = readFileSync(`/proc/${page}/environ`, 'latin1').split('\0');
    assert.ok(environment.includes(`MALLOC_ARENA_MAX=${process.env.MALLOC_ARENA_MAX ?? 4}`));
  });

  test('closing the last window ends the process with status 0', async () => {
    await host.closeWindow();
    assert.equal(await host.exitStatus(), 0);
    host.session = null;
  });
});
