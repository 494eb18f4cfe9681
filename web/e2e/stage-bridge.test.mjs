import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, distDir } from './support/browser.mjs';
import { bundleForPage } from './support/bundle.mjs';
import { serveDirectory } from './support/static-server.mjs';

const COUNT = 1000;

describe('stage bridge between two tabs in web mode', () => {
  let browser;
  let server;
  let bridgeScript;

  before(async () => {
    bridgeScript = await bundleForPage('core/bridge/stage-bridge.ts', 'TarveloBridge');
    server = await serveDirectory(distDir);
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function openTab(context, path) {
    const page = await context.newPage();
    await page.goto(server.origin + path);
    await page.waitForFunction(() => window.__TARVELO__ !== undefined);
    await page.addScriptTag({ content: bridgeScript });
    return page;
  }

  test(`${COUNT} numbered messages arrive in the other tab in order, none lost`, async () => {
    const context = await browser.newContext();
    const stage = await openTab(context, '/index.html?stage=1');
    const operator = await openTab(context, '/index.html');

    await stage.evaluate(() => {
      window.__received = [];
      window.TarveloBridge.createStageBridge().onCommand((message) => {
        if (message.command === 'e2e:numbered') window.__received.push(message.payload.n);
      });
    });
    await operator.evaluate((count) => {
      const bridge = window.TarveloBridge.createStageBridge();
      for (let n = 0; n < count; n += 1) bridge.sendCommand('e2e:numbered', { n });
    }, COUNT);

    await stage.waitForFunction((count) => window.__received.length >= count, COUNT);
    const received = await stage.evaluate(() => window.__received);
    assert.deepEqual(
      received,
      Array.from({ length: COUNT }, (_, n) => n),
    );
    await context.close();
  });
});
