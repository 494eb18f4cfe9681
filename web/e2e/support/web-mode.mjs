// A browser and the built pages on a loopback server for one suite, and the two kinds of tab.
import { mkdirSync } from 'node:fs';
import { after, before } from 'node:test';
import { launchBrowser, distDir } from './browser.mjs';
import { serveDirectory } from './static-server.mjs';

export const ARTIFACTS = 'test-results';

/** Starts the server and browser before the suite and stops them after it; read them once it runs. */
export function webModeSuite() {
  const suite = { browser: null, server: null };
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    suite.server = await serveDirectory(distDir);
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
  return suite;
}

export async function openStageTab(context, origin) {
  const stage = await context.newPage();
  await stage.goto(`${origin}/index.html?stage=1`);
  await stage.waitForFunction(() => window.__TARVELO__?.windowKind === 'stage');
  return stage;
}

/** The operator page once its start-up is done and the stage answers. */
export async function openOperatorTab(context, origin, query = '?server=') {
  const operator = await context.newPage();
  await operator.goto(`${origin}/index.html${query}`);
  await operator.locator('[data-ready="true"]').waitFor();
  await operator.locator('[data-testid="stage-status"]', { hasText: 'Сцена на связи' }).waitFor();
  return operator;
}
