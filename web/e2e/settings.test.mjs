// The settings pop-up in web mode: the theme applies at once, the render mode is stored.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { launchBrowser, distDir } from './support/browser.mjs';
import { serveDirectory } from './support/static-server.mjs';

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

test('the theme and the render mode chosen in the settings', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${server.origin}/index.html?server=`);
  await page.locator('[data-ready="true"]').waitFor();
  await page.getByRole('button', { name: 'Настройки', exact: true }).click();
  const popup = page.getByTestId('settings-popup');
  await popup.getByRole('radio', { name: 'Светлая' }).click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  assert.equal(await popup.getByRole('radio', { name: 'Светлая' }).getAttribute('aria-checked'), 'true');
  await page.screenshot({ path: 'test-results/settings-light.png' });
  await popup.getByRole('button', { name: 'Сцена' }).click();
  await popup.getByRole('radio', { name: 'Экономный' }).click();
  assert.equal(await page.evaluate(() => localStorage.getItem('tarvelo.renderProfile')), 'eco');
  await popup.getByRole('button', { name: 'Закрыть' }).click();
  await page.getByRole('button', { name: 'Настройки', exact: true }).click();
  // The chosen section stays chosen between openings.
  await popup.getByRole('radio', { name: 'Экономный' }).waitFor();
  await context.close();
});
