// A stage that draws too few frames while a show runs: the economy offer comes as a notice beside
// the console, and the operator goes on running the show under it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

describe('the economy offer in the desktop program', () => {
  let host;
  let operator;

  const page = (script, ...args) => host.execute(script, ...args);
  const noticeText = () => page('return document.querySelector(\'[data-testid="offer-notice"]\')?.textContent ?? null');
  // The stage's heartbeat as the stage page sends it, at two frames a second.
  const slowBeat = () =>
    page(
      `window.__TARVELO_HOST__.emit('tarvelo://stage-command', { command: 'tarvelo:stageHeartbeat',
         payload: { phase: 'active', index: 0, render: { fps: 2, width: 1920, height: 1080, profileKind: 'balanced', ageMs: 1 } } });
       return true;`,
    );

  before(async () => {
    host = await Host.start();
    await host.waitForPage();
    operator = await host.currentHandle();
    // The link counts only while the stage window is open; its own beats, a few seconds apart,
    // come between the slow ones sent here.
    await page('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
    await waitFor(() => host.findStage(), { what: 'the stage page' });
    await host.switchTo(operator);
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
  });

  test('comes as a notice with the right numeral, and a block double-clicked under it goes on', async () => {
    // Slow beats until the link has been up past its grace time and three in a row were slow.
    const text = await waitFor(
      async () => {
        await slowBeat();
        return noticeText();
      },
      { what: 'the economy offer', timeout: 40000, interval: 400 },
    );
    assert.match(text, /^Сцена рисует всего 2 кадра в секунду\. Включить «Экономный» режим отрисовки\?/);
    assert.match(text, /Оставить как есть\s*Включить «Экономный»$/);
    assert.equal(await page('return document.querySelector(".console-backdrop") === null'), true);

    // The stage lies over the operator window on this one screen; the picture is of the console.
    const window = findWindows('Tarvelo — Оператор')[0];
    execFileSync('xdotool', ['windowraise', window]);
    for (const theme of ['dark', 'light']) {
      await page('document.documentElement.setAttribute("data-theme", arguments[0]); return true;', theme);
      await host.settle();
      windowScreenshot(window, `${ARTIFACTS}economy-offer-${theme}.png`);
    }
    await page('document.documentElement.setAttribute("data-theme", "dark"); return true;');

    await page(
      `document.querySelectorAll('.sidebar-show__block')[1].dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;`,
    );
    await waitFor(
      async () => /Блок 2/.test(await page('return document.querySelector(".sidebar-show__card").textContent')),
      {
        what: 'the block to go to the stage under the notice',
      },
    );
    assert.notEqual(await noticeText(), null);

    await page('document.querySelector(\'[data-testid="offer-cancel"]\').click(); return true;');
    await waitFor(async () => (await noticeText()) === null, { what: 'the notice to go' });
    await page('document.querySelector(\'[data-testid="log-toggle"]\').click(); return true;');
    await waitFor(
      async () =>
        (await page('return document.querySelector(\'[data-testid="log-text"]\')?.textContent ?? ""')).includes(
          'Оставлен текущий режим отрисовки',
        ),
      { what: 'the refusal in the log' },
    );
  });
});
