import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ARTIFACTS, openOperatorTab, openStageTab, webModeSuite } from './support/web-mode.mjs';

describe('the emergency splash in web mode', () => {
  const suite = webModeSuite();

  const splashCard = (stage) => stage.locator('[data-show-loaded="true"] .stage-overlay.emergency .card-title');

  test('covers a running video on the stage, survives a reconnect and a reopened stage, and gives the block back', async () => {
    const { origin } = suite.server;
    const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 } });
    let stage = await openStageTab(context, origin);
    const operator = await openOperatorTab(context, origin);

    await operator.getByTestId('primary-action').click();
    await operator.getByRole('button', { name: 'Следующий блок' }).click();
    await stage.locator('.stage-layer.visible video').waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/sidebar-running.png` });

    await operator.getByTestId('toggle-emergency-settings').click();
    await operator.getByTestId('splash-title').fill('  Минутку  ');
    await operator.getByTestId('splash-subtitle').fill('Сейчас вернёмся');
    await operator.screenshot({ path: `${ARTIFACTS}/emergency-settings.png` });
    await operator.getByTestId('splash-show').click();
    await splashCard(stage).filter({ hasText: 'Минутку' }).waitFor();
    assert.equal(await stage.locator('.stage-overlay.emergency .card-subtitle').textContent(), 'Сейчас вернёмся');
    assert.equal(await operator.getByTestId('emergency-popup').count(), 0, 'the dialog closed');
    await operator.getByTestId('preview-emergency').waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/sidebar-emergency.png` });

    await operator.getByTestId('reconnect').click();
    await operator.locator('[data-testid="stage-status"]', { hasText: 'Сцена на связи' }).waitFor();
    await splashCard(stage).filter({ hasText: 'Минутку' }).waitFor();

    await stage.close();
    stage = await openStageTab(context, origin);
    await splashCard(stage).filter({ hasText: 'Минутку' }).waitFor();

    await operator.getByTestId('toggle-emergency').click();
    await stage.locator('.stage-overlay.emergency').waitFor({ state: 'detached' });
    await stage.locator('.stage-layer.visible video').waitFor();
    assert.equal(await operator.getByTestId('toggle-emergency').textContent(), 'Заставка');

    const stored = await operator.evaluate(() => JSON.parse(localStorage.getItem('tarvelo:emergency-splash')));
    assert.deepEqual(stored, { mediaId: '', kind: '', loop: true, title: 'Минутку', subtitle: 'Сейчас вернёмся' });
    await context.close();
  });
});
