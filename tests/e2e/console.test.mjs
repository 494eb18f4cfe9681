import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { sendCloseRequest } from './support/close-request.mjs';
import { Host, waitFor } from './support/host.mjs';
import { webProcesses } from './support/processes.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const STAGE_ENDED = "the stage page's web process was ended at the console's request";
const STAGE_HUNG_LINE =
  'Сцена: страница не отвечала 10 с — её процесс завершён, страница загружается заново с текущим блоком';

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

  test('a stage whose web process stops is ended by the console and comes back on its block', async () => {
    const before = new Set(webProcesses(host.driver.pid));
    sendCloseRequest(findWindows(STAGE_TITLE)[0]);
    await stageStatusIs('Сцена закрыта');
    await click('stage-button');
    await stageStatusIs('Сцена на связи');
    await stageShows('Финальная заставка');
    const fresh = webProcesses(host.driver.pid).filter((pid) => !before.has(pid));
    assert.ok(fresh.length > 0, 'the reopened stage runs in a web process of its own');
    // A stopped process is a stall as the console meets it: no beat, no answer and no crash. Should
    // the engine have started a spare beside the stage's process, stopping it too changes nothing.
    for (const pid of fresh) process.kill(pid, 'SIGSTOP');
    try {
      await waitFor(() => host.output.join('').includes(STAGE_ENDED), {
        what: 'the program ending the stopped page',
        timeout: 90000,
      });
    } finally {
      for (const pid of fresh) {
        try {
          process.kill(pid, 'SIGCONT');
        } catch {
          // The stage's own process is gone by now.
        }
      }
    }
    await waitFor(async () => !(await host.sessionAlive()), { what: 'the driver letting go of the ended page' });
    await host.reattach();
    operator = await host.switchToPage('operator');
    await stageStatusIs('Сцена на связи', 90000);
    await stageShows('Финальная заставка');
    await click('log-toggle');
    const lines = (await text('log-text')).split('\n').map((line) => line.replace(/^\[[^\]]*\] /, ''));
    const ended = lines.lastIndexOf(STAGE_HUNG_LINE);
    assert.ok(ended > 0, `the console logged the end of the page:\n${lines.join('\n')}`);
    assert.ok(lines.slice(ended + 1).includes('Сцена: связь установлена'), 'the stage answered again');
    await click('log-toggle');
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
