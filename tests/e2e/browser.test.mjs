// The browser panels in the real program: child browser views over the app's windows, showing
// pages that this test serves on loopback.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { CONSOLE_READY, Host, waitFor } from './support/host.mjs';
import { toneWav as tonePcm } from '../../web/e2e/support/tones.mjs';

// One second of a quiet 440 Hz tone: a media element that really plays.
const toneWav = () => tonePcm({ frequency: 440, seconds: 1, rate: 8000, amplitude: 2000 / 32767 });

const pages = {
  '/long': '<!doctype html><title>long</title><body style="margin:0"><div style="height:5000px">top</div></body>',
  '/second': '<!doctype html><title>second</title><p>second page</p>',
  // Once the first tone is muted, a second one starts and reports how it plays.
  '/media': `<!doctype html><title>media</title><body>
    <audio id="first" src="/tone.wav" loop autoplay></audio>
    <script>
      const first = document.getElementById('first');
      const wait = setInterval(() => {
        if (!first.muted) return;
        clearInterval(wait);
        const late = document.createElement('audio');
        late.src = '/tone.wav';
        late.loop = true;
        late.addEventListener('playing', () => fetch('/report?muted=' + late.muted + '&volume=' + late.volume), { once: true });
        document.body.appendChild(late);
        late.play();
      }, 50);
    </script></body>`,
};

function serve() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    if (request.url.startsWith('/report')) {
      response.end();
      return;
    }
    if (request.url === '/tone.wav') {
      response.writeHead(200, { 'content-type': 'audio/wav' });
      response.end(toneWav());
      return;
    }
    const page = pages[request.url];
    response.writeHead(page ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    response.end(page ?? 'not here');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, requests })));
}

describe('browser panels', () => {
  let host;
  let site;
  let origin;

  const open = (parent, url, rect = { x: 0, y: 40, width: 800, height: 600 }) =>
    host.invoke('browser_open', { parent, url, ...rect });
  const currentUrl = async (parent = 'operator') => (await host.invoke('browser_url', { parent })).value;
  const urlBecomes = (expected, parent = 'operator') =>
    waitFor(async () => (await currentUrl(parent)) === expected, { what: `${parent} browser at ${expected}` });
  const probe = async (parent = 'operator') => (await host.invoke('browser_probe', { parent })).value;
  // A page counts as shown once the probe measures its height: the long page scrolls, the others do not.
  const shows = (path, parent = 'operator') =>
    waitFor(
      async () => {
        const [url, answer] = [await currentUrl(parent), await probe(parent)];
        const tall = Number(/ my=(\d+)/.exec(answer?.debug ?? '')?.[1] ?? 0) > 1000;
        return url === `${origin}${path}` && tall === (path === '/long');
      },
      { what: `${parent} browser showing ${path}` },
    );

  before(async () => {
    site = await serve();
    origin = `http://127.0.0.1:${site.server.address().port}`;
    host = await Host.start();
  });
  after(async () => {
    await host?.stop();
    site?.server.close();
  });

  test('browser_open shows the page in the operator window, and back, forward, reload and typed addresses work', async () => {
    assert.deepEqual(await open('operator', `${origin}/long`), { value: null });
    await shows('/long');
    assert.deepEqual(await host.invoke('browser_navigate', { parent: 'operator', url: ` ${origin}/second ` }), {
      value: null,
    });
    await shows('/second');
    await host.invoke('browser_action', { parent: 'operator', action: 'back' });
    await shows('/long');
    await host.invoke('browser_action', { parent: 'operator', action: 'forward' });
    await shows('/second');
    const loads = site.requests.filter((path) => path === '/second').length;
    await host.invoke('browser_action', { parent: 'operator', action: 'reload' });
    await waitFor(() => site.requests.filter((path) => path === '/second').length > loads, { what: 'the reload' });
    // The operator page itself stays where it was: the browser is a view of its own.
    assert.equal(await host.url(), 'tarvelo://localhost/index.html');
  });

  test('typed addresses outside the web are refused with the operator texts', async () => {
    const cases = [
      ['browser_navigate', 'file:///etc/passwd', 'Схема «file» не поддерживается браузером'],
      ['browser_open', 'tvpk://localhost/x', 'Схема «tvpk» не поддерживается браузером'],
      ['browser_navigate', 'about:blank', 'Некорректный адрес: invalid port number'],
      ['browser_open', '   ', 'Пустой адрес'],
    ];
    for (const [command, url, error] of cases) {
      assert.deepEqual(await host.invoke(command, { parent: 'operator', url, x: 0, y: 0, width: 10, height: 10 }), {
        error,
      });
    }
    assert.equal(await currentUrl(), `${origin}/second`);
  });

  test('scroll setting and the probe agree on the ratio', async () => {
    await open('operator', `${origin}/long`);
    // Set once the page is laid out: on a busy machine the probe can answer before the long page
    // has its height, and a ratio of no height scrolls nowhere.
    await shows('/long');
    await host.invoke('browser_scroll_set', { parent: 'operator', rx: 0, ry: 0.5 });
    const half = await waitFor(
      async () => {
        const answer = await probe();
        return Math.abs(answer.ry - 0.5) < 0.001 && answer;
      },
      { what: 'the page half way down' },
    );
    assert.equal(half.rx, 0);
    assert.ok(half.y > 1000, `y ${half.y}`);
    await host.invoke('browser_scroll_set', { parent: 'operator', rx: 0, ry: 7 });
    await waitFor(async () => (await probe()).ry === 1, { what: 'the page at its end' });
  });

  test('browser_audio mutes a playing media element, also one that starts after the call', async () => {
    await open('operator', `${origin}/media`);
    await urlBecomes(`${origin}/media`);
    await waitFor(async () => (await probe())?.playing === true, { what: 'the tone to play' });
    assert.deepEqual(await host.invoke('browser_audio', { parent: 'operator', volume: 0.5, muted: true }), {
      value: null,
    });
    const report = await waitFor(() => site.requests.find((path) => path.startsWith('/report')), {
      what: 'the late tone',
    });
    assert.equal(report, '/report?muted=true&volume=0.5');
    assert.equal((await probe()).playing, false);
    await host.invoke('browser_audio', { parent: 'operator', volume: 1, muted: false });
    await waitFor(async () => (await probe()).playing === true, { what: 'the tones to sound again' });
  });

  test('a closed browser answers null and a new open creates it again', async () => {
    assert.deepEqual(await host.invoke('browser_close', { parent: 'operator' }), { value: null });
    assert.deepEqual(await host.invoke('browser_close', { parent: 'operator' }), { value: null });
    assert.equal(await currentUrl(), null);
    assert.equal(await probe(), null);
    assert.deepEqual(await host.invoke('browser_scroll_set', { parent: 'operator', rx: 1, ry: 1 }), { value: null });
    await open('operator', `${origin}/second`);
    await urlBecomes(`${origin}/second`);
  });

  describe('on the stage', () => {
    const measuredHeight = async () => {
      const answer = await probe('stage');
      return answer && 5000 - Number(/ my=(\d+)/.exec(answer.debug)[1]);
    };

    before(async () => {
      await host.invoke('open_stage_window');
      assert.deepEqual(await host.invoke('is_stage_open'), { value: true });
    });

    test('browser_open covers the whole stage window and browser_bounds places it where asked', async () => {
      assert.deepEqual(await open('stage', `${origin}/long`, { x: 100, y: 50, width: 10, height: 10 }), {
        value: null,
      });
      await shows('/long', 'stage');
      await waitFor(async () => (await measuredHeight()) === 1080, { what: 'the stage view over the whole window' });
      await host.invoke('browser_bounds', { parent: 'stage', x: 100, y: 50, width: 640, height: 360 });
      await waitFor(async () => (await measuredHeight()) === 360, { what: 'the stage view at 640 x 360' });
      await open('stage', `${origin}/long`, { x: 0, y: 0, width: 1, height: 1 });
      await waitFor(async () => (await measuredHeight()) === 1080, {
        what: 'the stage view over the whole window again',
      });
    });

    test('the operator scroll position mirrors onto the stage through the probe', async () => {
      await open('operator', `${origin}/long`);
      await shows('/long');
      await host.invoke('browser_scroll_set', { parent: 'operator', rx: 0, ry: 0.3 });
      const operator = await waitFor(
        async () => {
          const answer = await probe();
          return Math.abs(answer.ry - 0.3) < 0.001 && answer;
        },
        { what: 'the operator page scrolled' },
      );
      assert.deepEqual(await host.invoke('browser_scroll_set', { parent: 'stage', rx: operator.rx, ry: operator.ry }), {
        value: null,
      });
      const stage = await waitFor(
        async () => {
          const answer = await probe('stage');
          return Math.abs(answer.ry - operator.ry) < 0.001 && answer;
        },
        { what: 'the stage page at the same ratio' },
      );
      assert.notEqual(Math.round(stage.y), Math.round(operator.y));
    });

    test('after the stage window closes, stage commands answer null and opening there fails', async () => {
      await host.invoke('close_stage_window');
      await waitFor(async () => (await host.invoke('is_stage_open')).value === false, { what: 'the stage to close' });
      assert.equal(await currentUrl('stage'), null);
      assert.equal(await probe('stage'), null);
      for (const [command, args] of [
        ['browser_scroll_set', { rx: 1, ry: 1 }],
        ['browser_audio', { volume: 0, muted: true }],
        ['browser_visible', { visible: true }],
        ['browser_bounds', { x: 0, y: 0, width: 5, height: 5 }],
        ['browser_action', { action: 'reload' }],
        ['browser_navigate', { url: `${origin}/second` }],
        ['browser_close', {}],
      ]) {
        assert.deepEqual(await host.invoke(command, { parent: 'stage', ...args }), { value: null }, command);
      }
      assert.deepEqual(await open('stage', `${origin}/long`), { error: 'Окно «stage» не найдено' });
      assert.equal(await currentUrl('stage'), null);
      assert.equal(await currentUrl(), `${origin}/long`);
    });

    test('a page asked for while the new stage window and its view are still starting is the one it shows', async () => {
      const served = site.requests.length;
      // All three asks leave the page in one go: the second page reaches the view before its first load has committed.
      const answers = await host.executeAsync(
        `const [first, second, done] = arguments;
         const host = window.__TARVELO_HOST__;
         const asks = [
           host.invoke('open_stage_window', {}),
           host.invoke('browser_open', { parent: 'stage', url: first, x: 0, y: 0, width: 10, height: 10 }),
           host.invoke('browser_navigate', { parent: 'stage', url: second }),
         ];
         Promise.allSettled(asks).then((all) => done(all.map((one) => one.status)));`,
        `${origin}/long`,
        `${origin}/second`,
      );
      assert.deepEqual(answers, ['fulfilled', 'fulfilled', 'fulfilled']);
      // A view still blank answers like the short second page: the page must really have been fetched.
      await waitFor(() => site.requests.slice(served).includes('/second'), { what: 'the second page fetched' });
      await shows('/second', 'stage');
    });
  });
});

describe('the browser panel in the console', () => {
  let host;
  let site;
  let origin;
  let refusing;

  const query = (script) => host.execute(script);
  const text = (css) => query(`return document.querySelector(${JSON.stringify(css)})?.textContent.trim() ?? null;`);
  const currentUrl = async (parent) => (await host.invoke('browser_url', { parent })).value;
  const journal = async () => {
    if ((await text('[data-testid="log-text"]')) === null)
      await query(`document.querySelector('[data-testid="log-toggle"]').click(); return true;`);
    return (await text('[data-testid="log-text"]')).split('\n').map((line) => line.replace(/^\[[^\]]*\] /, ''));
  };
  const type = (address) =>
    query(`const field = document.querySelector('[aria-label="Адрес сайта"]');
      field.value = ${JSON.stringify(address)};
      field.dispatchEvent(new Event('input'));
      field.form.requestSubmit();
      return true;`);

  before(async () => {
    site = await serve();
    origin = `http://127.0.0.1:${site.server.address().port}`;
    // A port that was just free: nothing answers there.
    const probe = createServer();
    await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
    refusing = `http://127.0.0.1:${probe.address().port}/`;
    await new Promise((resolve) => probe.close(resolve));
    host = await Host.start();
    await waitFor(() => query(CONSOLE_READY), { what: 'the console' });
    await query(`document.querySelector('[aria-label="Браузер"]').click(); return true;`);
  });
  after(async () => {
    await host?.stop();
    site?.server.close();
  });

  test('with no address it asks for one and opens no view; a page that does not load is told in Russian', async () => {
    const hint = await waitFor(() => text('[data-testid="browser-hint"]'), { what: 'the address hint' });
    assert.match(hint, /^Введите адрес сайта или поисковый запрос в строке выше/);
    assert.equal(await currentUrl('operator'), null);

    await type(refusing);
    const expected = `Сайт «${refusing}» не отвечает — проверьте адрес и подключение к интернету`;
    await waitFor(async () => (await text('[data-testid="browser-frame"] [role="alert"]'))?.includes(expected), {
      what: 'the failure in the panel',
    });
    assert.equal(await currentUrl('operator'), refusing);
    assert.ok((await journal()).includes(`Браузер: ${expected}`));
    await query(`document.querySelector('[data-testid="log-toggle"]').click(); return true;`);

    await type(`${origin}/second`);
    await waitFor(async () => (await currentUrl('operator')) === `${origin}/second`, { what: 'the served page' });
    await waitFor(async () => (await text('[data-testid="browser-frame"]')) === '', {
      what: 'the panel without a message',
    });
  });

  test('a failure on the stage is logged; closing the stage ends the mirror with the two log lines', async () => {
    await query(`document.querySelector('.browser__stage input').click(); return true;`);
    // It timed out once in a CI run and passed in the next seven: a next failure says what the console saw.
    await waitFor(async () => (await currentUrl('stage')) === `${origin}/second`, {
      what: 'the page on the stage',
    }).catch(async (error) => {
      const seen = {
        panel: await text('[data-testid="browser-frame"]'),
        status: await text('[data-testid="browser-status"]'),
        stage: await currentUrl('stage'),
        log: (await journal()).slice(-6),
        program: host.lastOutput(),
      };
      throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
    });
    await waitFor(async () => (await text('[data-testid="browser-status"]'))?.startsWith('Браузер на сцене'), {
      what: 'the switch on',
    });
    // A page that does not load on the stage leaves the audience a quiet page and the operator a line.
    await type(refusing);
    const stageLine = `Браузер на сцене: Сайт «${refusing}» не отвечает — проверьте адрес и подключение к интернету`;
    await waitFor(async () => (await journal()).includes(stageLine), { what: 'the stage failure in the log' });
    await host.invoke('close_stage_window');
    await waitFor(async () => (await text('[data-testid="browser-status"]'))?.startsWith('Сайт открывается внутри'), {
      what: 'the switch off',
    });
    const lines = await journal();
    const closed = lines.indexOf('Сцена закрыта (вручную)');
    assert.ok(closed >= 0, lines.join('\n'));
    assert.deepEqual(lines.slice(closed), [
      'Сцена закрыта (вручную)',
      'Браузер: вывод на сцену отключён (сцена закрыта)',
    ]);
    assert.ok(!lines.includes('Браузер убран со сцены · звук программы восстановлен'), lines.join('\n'));
  });
});
