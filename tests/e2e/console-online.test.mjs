// The console's online parts in the real program against the online-service double: the account,
// a store install of the team quiz, launching and driving it on the stage, its editor, and the
// browser panel mirrored onto the stage.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startStoreDouble, TEAM_QUIZ_GAME_ID, TEST_OPERATOR } from '../service-double/store-double.mjs';
import { e2eBinary, teamQuizPackage } from './support/game-packages.mjs';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const OPERATOR_TITLE = 'Tarvelo — Оператор';
const STAGE_TITLE = 'Tarvelo — Сцена';

// Page helpers, run in the operator page: find by text among buttons, fill a field as typing does.
const PAGE_HELPERS = `
  window.__e2e = {
    button(text, within = document) {
      return [...within.querySelectorAll('button, [role="tab"], a')].find((b) => b.textContent.trim() === text || b.getAttribute('aria-label') === text);
    },
    fill(selector, value) {
      const field = document.querySelector(selector);
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    },
  };
  return true;`;

function servePages() {
  const page = (title, body) =>
    `<!doctype html><meta charset="utf-8"><title>${title}</title><body style="margin:0;font:40px sans-serif;background:#fffbe6">${body}</body>`;
  const server = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(
      page(
        'Программа вечера',
        '<h1 style="padding:40px">Программа вечера</h1><div style="height:6000px;background:linear-gradient(#fffbe6,#3b2f8f)"></div>',
      ),
    );
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, origin: `http://127.0.0.1:${server.address().port}` })),
  );
}

describe('the console online in the desktop host', () => {
  let host;
  let service;
  let pages;
  let operator;

  const run = (script, ...args) => host.execute(`${script}`, ...args);
  // Presses the button once it is there (a tab's count, for one, shows once its list has loaded).
  const press = (text, within = 'document') =>
    waitFor(
      () =>
        run(
          `const b = window.__e2e.button(arguments[0], ${within}); if (!b) return false; b.click(); return true;`,
          text,
        ),
      { what: `the button "${text}"` },
    );
  // Each wait has the shared budget sized for a busy two-core machine (the quiz frame loads a game).
  const until = (script, what) => waitFor(() => run(script).catch(() => false), { what });
  const shoot = (title, name) => windowScreenshot(findWindows(title)[0], join(ARTIFACTS, name));

  /** Runs `script` inside the frame the operator page's `selector` names, then returns to the page. */
  async function inFrame(selector, script) {
    const frame = await run(`return document.querySelector(arguments[0]);`, selector);
    await host.request('POST', host.s('/frame'), { id: frame });
    try {
      return await run(script);
    } finally {
      await host.request('POST', host.s('/frame/parent'), {});
    }
  }

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    pages = await servePages();
    service = await startStoreDouble({ packages: { [TEAM_QUIZ_GAME_ID]: teamQuizPackage('1.0.0') } });
    service.setDownload({ length: false, chunkBytes: 4096, delayMs: 40 });
    host = await Host.start({
      program: e2eBinary,
      env: {
        TARVELO_SERVICE_ORIGIN: service.origin,
        TARVELO_TEST_LOOPBACK_ORIGINS: `${service.origin} ${pages.origin}`,
      },
    });
    operator = await host.currentHandle();
    await run(
      `location.replace('tarvelo://localhost/index.html?server=' + encodeURIComponent(arguments[0])); return true;`,
      service.apiBase,
    );
    await until(
      `return !!document.querySelector('[data-ready="true"]') && location.search.includes('server=')`,
      'the console on the double',
    );
    await run(PAGE_HELPERS);
  });
  after(async () => {
    await host?.stop();
    await service?.close();
    pages?.server.close();
  });

  test('log in, install the quiz from the store and find it in "Мои игры"', async () => {
    await press('Вход');
    await until(`return !!document.querySelector('[data-testid="user-popup"]')`, 'the account pop-up');
    await run(
      `window.__e2e.fill('[data-testid="user-popup"] input[type="email"]', arguments[0]);
               window.__e2e.fill('[data-testid="user-popup"] input[type="password"]', arguments[1]); return true;`,
      TEST_OPERATOR.email,
      TEST_OPERATOR.password,
    );
    await press('Войти');
    await until(`return !document.querySelector('[data-testid="user-popup"]')`, 'the pop-up closed after login');
    assert.equal(service.devices.at(-1).platform, 'linux');
    assert.match(service.devices.at(-1).device_uid, /^[-0-9A-Za-z]{1,100}$/);

    await press('Игры');
    await press('Магазин 3');
    await until(`return document.querySelectorAll('[data-testid="store-tile"]').length === 3`, 'the catalog');
    await run(`document.querySelector('[data-testid="store-tile"]').click(); return true;`);
    await until(`return !!window.__e2e.button('Установить')`, 'the quiz detail');
    await press('Установить');
    await until(
      `return document.querySelector('[data-testid="install-label"]')?.textContent.startsWith('Скачивание') ?? false`,
      'the download progress',
      10000,
    );
    shoot(OPERATOR_TITLE, 'online-store-install.png');
    await until(
      `return document.querySelector('[data-testid="store-detail"]')?.textContent.includes('Уже установлена') ?? false`,
      'the installed quiz',
      60000,
    );
    const listed = await host.invoke('list_installed_games');
    assert.deepEqual(
      listed.value.map((game) => [game.game_id, game.package_version, game.title]),
      [[TEAM_QUIZ_GAME_ID, '1.0.0', 'Командный квиз']],
    );
    assert.equal(
      service
        .requests('GET', /\/download$/)
        .at(-1)
        .authorization?.startsWith('Bearer tok-'),
      true,
    );

    await press('Мои игры 1');
    await until(
      `return document.querySelector('[data-testid="my-game"] .card__title')?.textContent === 'Командный квиз'`,
      'the quiz in "Мои игры"',
    );
    await host.settle(300);
    shoot(OPERATOR_TITLE, 'online-my-games.png');
  });

  test('launch the quiz on the stage and drive it from the quiz panel', async () => {
    await run(`document.querySelector('[data-testid="stage-button"]').click(); return true;`);
    const stage = await waitFor(() => host.findStage(), { what: 'the stage page' });
    // Everything the game frame reports to the stage, for the test to read.
    await run(
      `window.__quiz = []; addEventListener('message', (e) => { if (e.data?.payload?.state === 'command') window.__quiz.push(e.data.payload); }); return true;`,
    );
    await host.switchTo(operator);
    await run(`document.querySelector('[data-testid="my-game"] .ctrl.primary').click(); return true;`);
    await until(
      `return document.querySelector('[data-testid="console"]') && !document.querySelector('[data-testid="games-panel"]')`,
      'the show panel',
    );

    await host.switchTo(stage);
    await until(`return !!document.querySelector('.stage-layer.visible iframe')`, 'the quiz frame on the stage');
    await host.switchTo(operator);
    await run(`const open = document.querySelector('[data-testid="open-game"]');
               if (open) open.click();
               else document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('layout').gameControlOpen = true;
               return true;`);
    await until(
      `return !!window.__e2e.button('Старт', document.querySelector('[data-testid="game-control"]'))`,
      'the quiz controls',
    );
    await press('Старт', `document.querySelector('[data-testid="game-control"]')`);
    await run(`const row = [...document.querySelectorAll('.game-control__row')].find((r) => r.textContent.startsWith('Команда Б:'));
               [...row.querySelectorAll('button')].find((b) => b.textContent.trim() === '+5').click(); return true;`);
    await host.switchTo(stage);
    await until(`return window.__quiz.length >= 2`, 'the commands in the game frame');
    assert.deepEqual(await run('return window.__quiz;'), [
      { state: 'command', name: 'startGame', args: {} },
      { state: 'command', name: 'addScore', args: { team: 'B', points: 5 } },
    ]);
    await host.settle(300);
    shoot(STAGE_TITLE, 'online-quiz-stage.png');
    await host.switchTo(operator);
  });

  test('open the quiz editor and save a setting into the program', async () => {
    await until(`return !!window.__e2e.button('Настроить вопросы и правила')`, 'the editor button');
    await press('Настроить вопросы и правила');
    await until(`return !!document.querySelector('[data-testid="editor-frame"]')`, 'the editor frame');
    await host.settle(1000);
    const typed = await inFrame(
      '[data-testid="editor-frame"]',
      `
      const title = document.getElementById('title');
      title.value = 'Финал сезона';
      title.dispatchEvent(new Event('input'));
      // Saving closes the dialog and removes this frame: click once the script has answered.
      setTimeout(() => document.getElementById('save').click(), 50);
      return title.value;`,
    );
    assert.equal(typed, 'Финал сезона');
    await until(`return !document.querySelector('[data-testid="game-editor"]')`, 'the dialog closed after saving');
    const stored = await run(
      `return JSON.parse(localStorage.getItem('tarvelo:program')).blocks.find((b) => b.gameId === arguments[0]).config;`,
      TEAM_QUIZ_GAME_ID,
    );
    assert.deepEqual(stored, { title: 'Финал сезона' });
  });

  test('the browser panel shows a loopback page and mirrors it onto the stage', async () => {
    await run(
      `document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('layout').gameControlOpen = false; return true;`,
    );
    await press('Браузер');
    await until(
      `return !!document.querySelector('[data-testid="browser-panel"] input[aria-label="Адрес сайта"]')`,
      'the browser panel',
    );
    await run(
      `window.__e2e.fill('input[aria-label="Адрес сайта"]', arguments[0]);
               document.querySelector('input[aria-label="Адрес сайта"]').form.requestSubmit(); return true;`,
      `${pages.origin}/evening`,
    );
    await waitFor(
      async () => (await host.invoke('browser_url', { parent: 'operator' })).value === `${pages.origin}/evening`,
      { what: 'the page in the operator view' },
    );
    await run(`document.querySelector('.browser__stage input').click(); return true;`);
    await waitFor(
      async () => (await host.invoke('browser_url', { parent: 'stage' })).value === `${pages.origin}/evening`,
      { what: 'the page on the stage' },
    );
    await until(
      `return document.querySelector('[data-testid="browser-status"]').textContent.includes('Браузер на сцене')`,
      'the mirror status',
    );
    await host.settle(1500);
    shoot(STAGE_TITLE, 'online-browser-stage.png');
  });
});
