import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { sendCloseRequest } from './support/close-request.mjs';
import { Host, waitFor } from './support/host.mjs';
import { descendants } from './support/processes.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const WEB_PROCESS = 'WebKitWebProces';

describe('the operator console runs the stage window', () => {
  let host;
  let operator;

  const click = (testId) => host.execute(`document.querySelector('[data-testid="${testId}"]').click(); return true;`);
  const text = (testId) =>
    host.execute(`return document.querySelector('[data-testid="${testId}"]')?.textContent.trim() ?? null;`);
  const stageStatusIs = (label, timeout = 20000) =>
    waitFor(async () => (await text('status-stage')) === label, { what: `the stage status "${label}"`, timeout });

  async function onStage(check, what) {
    await waitFor(
      async () => {
        for (const handle of await host.handles()) {
          if (handle === operator) continue;
          const seen = await host
            .switchTo(handle)
            .then(() => host.execute(check))
            .catch(() => null);
          if (seen) return true;
        }
        return false;
      },
      { what },
    );
    await host.switchTo(operator);
  }
  const stageShows = (title) =>
    onStage(
      `return document.querySelector('.stage-layer.visible .splash .stage-heading')?.textContent === ${JSON.stringify(title)}
        && !document.querySelector('.stage-black, .stage-overlay');`,
      `the stage showing "${title}"`,
    );

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    host = await Host.start();
    operator = await host.currentHandle();
    await waitFor(() => host.consoleReady(), {
      what: 'the console',
    });
  });
  after(async () => {
    await host?.stop();
  });

  test('opens the stage from the title bar and runs the demo show on it', async () => {
    assert.equal(await text('status-stage'), 'Сцена закрыта');
    await click('stage-button');
    await stageStatusIs('Сцена на связи');
    assert.equal(await text('stage-button'), 'Сцена на связи');
    await click('primary-action');
    await stageShows('Открывающая заставка');
    assert.equal(await text('phase-badge'), 'LIVE');
    await sleep(1000);
    windowScreenshot(findWindows(STAGE_TITLE)[0], `${ARTIFACTS}/console-host-stage.png`);
  });

  test('a closed stage window is marked closed, and reopened it shows the block again', async () => {
    await host.execute(`[...document.querySelectorAll('[data-testid="block-list"] button')][2]
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;`);
    await stageShows('Финальная заставка');
    sendCloseRequest(findWindows(STAGE_TITLE)[0]);
    await stageStatusIs('Сцена закрыта');
    await host.settle();
    windowScreenshot(findWindows('Tarvelo — Оператор')[0], `${ARTIFACTS}/console-host.png`);
    await click('stage-button');
    await stageStatusIs('Сцена на связи');
    await stageShows('Финальная заставка');
  });

  test('a stage whose page stops answering is reported, and answers again when it goes on', async () => {
    const before = new Set(descendants(host.driver.pid, WEB_PROCESS));
    sendCloseRequest(findWindows(STAGE_TITLE)[0]);
    await stageStatusIs('Сцена закрыта');
    await click('stage-button');
    await stageStatusIs('Сцена на связи');
    const fresh = descendants(host.driver.pid, WEB_PROCESS).filter((pid) => !before.has(pid));
    assert.ok(fresh.length > 0, 'the reopened stage runs in a web process of its own');
    // Normally one new process; should the engine have started a spare as well, the stage's is
    // the one whose stop silences it.
    let silenced = false;
    for (const pid of fresh) {
      process.kill(pid, 'SIGSTOP');
      try {
        silenced = await stageStatusIs('Сцена не отвечает', 20000).then(
          () => true,
          () => false,
        );
      } finally {
        process.kill(pid, 'SIGCONT');
      }
      if (silenced) break;
    }
    assert.ok(silenced, 'the stopped stage was reported as not answering');
    await stageStatusIs('Сцена на связи');
    await click('log-toggle');
    const lines = (await text('log-text')).split('\n').map((line) => line.replace(/^\[[^\]]*\] /, ''));
    const silent = lines.lastIndexOf('Сцена: нет ответа — проверьте окно на проекторе');
    assert.ok(silent > 0, 'the silence was logged');
    assert.equal(
      lines
        .slice(silent + 1)
        .filter((line) => line.startsWith('Сцена:'))
        .at(0),
      'Сцена: связь установлена',
    );
  });

  test("a panel off the first screen loads its code on demand under the pages' policy", async () => {
    // The pages come over the app's own scheme, which resource timing does not record; the
    // bundle's loader adds a link for every chunk it fetches.
    const loaded = () =>
      host.execute(`return document.querySelectorAll('link[href^="/assets/GamesPanel-"][href$=".js"]').length;`);
    assert.equal(await loaded(), 0, 'the panel was not loaded with the first screen');
    await host.execute(`document.querySelector('[aria-label="Игры"]').click(); return true;`);
    await waitFor(() => host.execute('return !!document.querySelector(\'section[aria-label="Игры"]\')'), {
      what: 'the games panel',
    });
    assert.ok((await loaded()) > 0, 'the panel code came when the panel was chosen');
    await host.execute(`document.querySelector('[aria-label="Шоу"]').click(); return true;`);
    await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="sidebar-show"]\')'), {
      what: 'the show panel',
    });
  });
});
