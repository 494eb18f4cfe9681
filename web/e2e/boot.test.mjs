import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, distDir } from './support/browser.mjs';
import { serveDirectory } from './support/static-server.mjs';

describe('page bootstrap in web mode', () => {
  let browser;
  let server;

  before(async () => {
    server = await serveDirectory(distDir);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function open(path, storedTheme) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    if (storedTheme !== undefined) {
      await context.addInitScript((theme) => localStorage.setItem('tarvelo.theme', theme), storedTheme);
    }
    const page = await context.newPage();
    await page.goto(server.origin + path);
    await page.waitForFunction(() => window.__TARVELO__ !== undefined);
    return page;
  }

  for (const [path, kind] of [
    ['/index.html', 'operator'],
    ['/index.html?stage=1', 'stage'],
    ['/index.html?stage=12', 'stage'],
    ['/index.html?stage=0', 'operator'],
    ['/#stage', 'stage'],
  ]) {
    test(`${path} mounts the ${kind} page`, async () => {
      const page = await open(path);
      assert.equal(await page.evaluate(() => window.__TARVELO__.windowKind), kind);
      assert.equal(await page.locator('.boot-splash').count(), 0);
      await page.context().close();
    });
  }

  test('a page that draws no frames, as a hidden one, still mounts', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript(() => {
      window.requestAnimationFrame = () => 0;
    });
    const page = await context.newPage();
    await page.goto(server.origin + '/index.html');
    // Playwright polls on frames by default, and this page has none.
    await page.waitForFunction(() => window.__TARVELO__ !== undefined, null, { polling: 50 });
    assert.equal(await page.locator('.boot-splash').count(), 0);
    await context.close();
  });

  test('a stored light theme paints the console light and leaves the stage dark', async () => {
    const console = await open('/index.html', 'light');
    assert.equal(await console.evaluate(() => document.documentElement.dataset.theme), 'light');
    assert.equal(await console.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(238, 241, 247)');
    await console.screenshot({ path: 'test-results/operator-light.png' });
    const stage = await open('/index.html?stage=1', 'light');
    assert.equal(await stage.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await stage.context().close();
    await console.context().close();
  });

  test('an unknown stored theme counts as dark', async () => {
    const page = await open('/index.html', 'sepia');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await page.screenshot({ path: 'test-results/operator-dark.png' });
    await page.context().close();
  });
});
