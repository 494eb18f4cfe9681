// The game editor dialog in web mode, with a fixture editor served from the game origin: another
// origin than the console's own.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchBrowser, distDir } from './support/browser.mjs';
import { GAME_ORIGIN } from './support/stage-session.mjs';
import { serveDirectory } from './support/static-server.mjs';

const QUIZ = 'app.tarvelo.team-quiz';
const PROGRAM = {
  id: 'show-quiz',
  title: 'Квиз-вечер',
  version: 1,
  blocks: [{ type: 'game', id: 'blk-quiz', title: 'Командный квиз', gameId: QUIZ, config: { title: 'Весенний квиз' } }],
};

// An editor page: it counts the inits it receives on screen, notes how long after its start the
// first came, says it is ready `readies` times, and a second frame beside it (same origin, not the
// editor) tries to save for it.
const editorPage = (readies) => `<!doctype html><meta charset="utf-8"><body style="background:#080c17;color:#fff">
<p>Инициализаций: <span id="inits">0</span></p><p id="config"></p><p id="after"></p>
<script>
const started = performance.now();
addEventListener('message', (e) => {
  if (e.data?.type !== 'editorInit') return;
  if (inits.textContent === '0') after.textContent = String(Math.round(performance.now() - started));
  inits.textContent = String(Number(inits.textContent) + 1);
  config.textContent = JSON.stringify(e.data.payload);
});
for (let i = 0; i < ${readies}; i++) parent.postMessage({ type: 'editorReady' }, '*');
</script></body>`;

describe('the game editor dialog in web mode', () => {
  let browser;
  let server;

  before(async () => {
    mkdirSync('test-results', { recursive: true });
    server = await serveDirectory(distDir);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function openEditor(readies) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.route(`${GAME_ORIGIN}/**`, (route) => {
      const path = new URL(route.request().url()).pathname;
      if (path.endsWith('/manifest.json')) {
        return route.fulfill({
          contentType: 'application/json',
          headers: { 'Access-Control-Allow-Origin': '*' },
          body: JSON.stringify({ id: QUIZ, editor: { entry: 'editor/index.html', title: 'Вопросы и правила' } }),
        });
      }
      return route.fulfill({ contentType: 'text/html; charset=utf-8', body: editorPage(readies) });
    });
    await context.addInitScript((program) => localStorage.setItem('tarvelo:program', JSON.stringify(program)), PROGRAM);
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html?server=`);
    await page.locator('[data-ready="true"]').waitFor();
    await page.getByTestId('block-list').getByRole('button').first().dblclick();
    await openGameControl(page);
    await page.screenshot({ path: 'test-results/game-control.png' });
    await page.getByRole('button', { name: 'Настроить вопросы и правила' }).click();
    await page.getByTestId('editor-frame').waitFor();
    return page;
  }

  // The stage preview's button opens the panel; the console's layout store does the same where
  // that button is not part of the build.
  async function openGameControl(page) {
    const button = page.getByTestId('open-game');
    if (await button.count()) await button.click();
    else
      await page.evaluate(
        () =>
          (document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('layout').gameControlOpen =
            true),
      );
    await page.getByTestId('game-control').waitFor();
  }

  const inits = (page) => page.frameLocator('[data-testid="editor-frame"]').locator('#inits').textContent();

  test('an editor that is ready twice gets two inits with the block configuration', async () => {
    const page = await openEditor(2);
    const frame = page.frameLocator('[data-testid="editor-frame"]');
    await frame.locator('#inits', { hasText: '2' }).waitFor();
    assert.deepEqual(JSON.parse(await frame.locator('#config').textContent()), {
      gameId: QUIZ,
      config: { title: 'Весенний квиз' },
      locale: 'ru',
    });
    // A short look for a third init that must not come.
    await sleep(2000);
    assert.equal(await inits(page), '2');
    await page.screenshot({ path: 'test-results/game-editor.png' });
    await page.context().close();
  });

  test('a silent editor gets one init about 1.5 s after it loaded', async () => {
    const page = await openEditor(0);
    const frame = page.frameLocator('[data-testid="editor-frame"]');
    await frame.locator('#inits', { hasText: '1' }).waitFor();
    // A timer never fires early, however busy the machine: the gap is at least the wait.
    const after = Number(await frame.locator('#after').textContent());
    assert.ok(after >= 1400, `the init came ${after} ms after the editor started`);
    // A short look for a second init that must not come.
    await sleep(2000);
    assert.equal(await inits(page), '1');
    await page.context().close();
  });

  test('a save or a cancel from anyone but the editor frame is ignored', async () => {
    const page = await openEditor(1);
    await page.evaluate(() => window.postMessage({ type: 'editorSave', payload: { config: { hacked: true } } }, '*'));
    await page.evaluate(
      () =>
        new Promise((resolve) => {
          const other = document.createElement('iframe');
          other.srcdoc = `<script>parent.postMessage({ type: 'editorCancel' }, '*'); parent.postMessage({ type: 'editorSave', payload: { config: { hacked: 1 } } }, '*');</script>`;
          other.onload = () => setTimeout(resolve, 300);
          document.body.appendChild(other);
        }),
    );
    // The forged messages were sent before the frame's load ended; a short look for their effect.
    await sleep(300);
    assert.equal(await page.getByTestId('game-editor').count(), 1);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('tarvelo:program')).blocks[0].config);
    assert.deepEqual(stored, { title: 'Весенний квиз' });
    await page.context().close();
  });
});
