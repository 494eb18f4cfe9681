import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ARTIFACTS, webModeSuite } from './support/web-mode.mjs';

const SHOWN = ['start', 'next', 'previous', 'repeat', 'stop', 'blackScreen', 'tarvelo:seek', 'tarvelo:stepChanged'];

describe('the operator console in web mode', () => {
  const suite = webModeSuite();

  async function openStage(context) {
    const stage = await context.newPage();
    // Every show command the stage hears, in order, as the stage page's own bridge hears them.
    await stage.addInitScript((shown) => {
      window.__heard = [];
      new BroadcastChannel('tarvelo:stage').onmessage = (event) => {
        if (shown.includes(event.data?.command)) window.__heard.push(event.data.command);
      };
    }, SHOWN);
    await stage.goto(`${suite.server.origin}/index.html?stage=1`);
    await stage.waitForFunction(() => window.__TARVELO__?.windowKind === 'stage');
    return stage;
  }

  async function openOperator(context, query = '') {
    const operator = await context.newPage();
    await operator.goto(`${suite.server.origin}/index.html${query}`);
    await operator.locator('[data-ready="true"]').waitFor();
    return operator;
  }

  const stageTitle = (stage, title) =>
    stage.locator('.stage-layer.visible .splash .stage-heading', { hasText: title }).waitFor();

  test('start, step, jump, black screen and stop reach the stage in order', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const stage = await openStage(context);
    const operator = await openOperator(context, '?server=');
    await operator.locator('[data-testid="stage-status"]', { hasText: 'Сцена на связи' }).waitFor();
    assert.equal(await operator.locator('[data-testid="status-server"]').textContent(), 'Локальный режим');

    await operator.getByTestId('primary-action').click();
    await stageTitle(stage, 'Открывающая заставка');
    await operator.getByRole('button', { name: 'Следующий блок' }).click();
    await stage.locator('.stage-layer.visible video').waitFor();
    await operator.getByTestId('block-list').getByRole('button').nth(2).dblclick();
    await stageTitle(stage, 'Финальная заставка');
    await operator.getByTestId('black-screen').click();
    await stage.locator('.stage-black').waitFor();
    assert.equal(await operator.getByTestId('primary-action').textContent(), 'Включить сцену');
    assert.equal(await operator.getByTestId('black-screen').isDisabled(), true);
    await operator.getByTestId('primary-action').click();
    await stageTitle(stage, 'Финальная заставка');
    await operator.getByTestId('primary-action').click();
    await stage.waitForFunction(() => window.__heard.at(-1) === 'stop');

    assert.deepEqual(await stage.evaluate(() => window.__heard), [
      'start',
      'tarvelo:stepChanged',
      'next',
      'tarvelo:stepChanged',
      'tarvelo:seek',
      'tarvelo:stepChanged',
      'blackScreen',
      'tarvelo:seek',
      'tarvelo:stepChanged',
      'stop',
    ]);
    assert.equal(
      await stage.locator('.stage-layer.visible .splash .stage-heading').count(),
      0,
      'the stage went dark on stop',
    );
    await context.close();
  });

  test('a reopened stage gets the block back, and the black screen over it', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 } });
    let stage = await openStage(context);
    const operator = await openOperator(context);
    await operator.getByTestId('primary-action').click();
    await operator.getByRole('button', { name: 'Следующий блок' }).click();
    await operator.getByRole('button', { name: 'Следующий блок' }).click();
    await stageTitle(stage, 'Финальная заставка');

    await stage.close();
    stage = await openStage(context);
    await stageTitle(stage, 'Финальная заставка');
    assert.equal(await stage.locator('.stage-black, .stage-overlay').count(), 0, 'no overlay on the restored block');

    await operator.getByTestId('black-screen').click();
    await stage.locator('.stage-black').waitFor();
    await stage.close();
    stage = await openStage(context);
    await stage.locator('[data-show-loaded="true"] .stage-black').waitFor();
    await operator.getByTestId('primary-action').click();
    await stageTitle(stage, 'Финальная заставка');
    assert.equal(await stage.locator('.stage-black').count(), 0);
    await context.close();
  });

  test('outside the desktop host the update check only says where it works', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 } });
    const operator = await openOperator(context, '?server=');
    const button = operator.getByTestId('update-button');
    assert.equal((await button.textContent()).trim(), 'Проверить обновление');
    assert.equal(await button.getAttribute('title'), 'Проверить наличие новой версии');
    await button.click();
    await operator
      .getByTestId('update-notice')
      .filter({ hasText: 'Проверка обновлений доступна в приложении' })
      .waitFor();
    await context.close();
  });

  for (const theme of ['dark', 'light']) {
    test(`at 960 × 640 in the ${theme} theme the frame fits the window`, async () => {
      const context = await suite.browser.newContext({ viewport: { width: 960, height: 640 } });
      await context.addInitScript((value) => localStorage.setItem('tarvelo.theme', value), theme);
      const operator = await openOperator(context);
      await operator.getByTestId('log-toggle').click();
      await operator.getByTestId('log-panel').waitFor();
      const boxes = {};
      for (const id of ['title-bar', 'left-nav', 'sidebar', 'primary-action', 'status-bar']) {
        boxes[id] = await operator.getByTestId(id).boundingBox();
      }
      for (const [id, box] of Object.entries(boxes)) {
        assert.ok(box && box.width > 0 && box.height > 0, `${id} is drawn`);
        assert.ok(
          box.x >= 0 && box.y >= 0 && box.x + box.width <= 960 && box.y + box.height <= 640,
          `${id} inside: ${JSON.stringify(box)}`,
        );
      }
      assert.equal(boxes['status-bar'].y + boxes['status-bar'].height, 640, 'the status bar sits on the bottom edge');
      const scroll = await operator.evaluate(() => [
        document.documentElement.scrollWidth,
        document.documentElement.clientWidth,
      ]);
      assert.equal(scroll[0], scroll[1], 'no horizontal scroll');
      assert.equal(await operator.evaluate(() => document.documentElement.dataset.theme), theme);
      await operator.screenshot({ path: `${ARTIFACTS}/console-${theme}.png` });
      await context.close();
    });
  }
});
