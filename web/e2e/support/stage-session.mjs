// One stage tab and one harness tab in a shared browser context: the harness plays the operator.
import { mkdirSync } from 'node:fs';
import { after, before } from 'node:test';
import { distDir, launchBrowser } from './browser.mjs';
import { GAME_PAGE, HARNESS_PAGE, makeMediaFixtures } from './stage-fixtures.mjs';
import { serveDirectory } from './static-server.mjs';

/** Where the stage tests leave their screenshots. */
export const ARTIFACTS = 'test-results';

/** The address the web-mode stage loads game screens from. */
export const GAME_ORIGIN = 'http://127.0.0.1:5174';

export async function openStage(browser, origin, { reducedMotion = 'no-preference', initScript } = {}) {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 }, reducedMotion });
  if (initScript) await context.addInitScript(initScript);
  await context.route(`${GAME_ORIGIN}/**`, (route) =>
    route.fulfill({ contentType: 'text/html; charset=utf-8', body: GAME_PAGE }),
  );
  const harness = await context.newPage();
  await harness.goto(`${origin}/harness.html`);
  const stage = await context.newPage();
  await stage.goto(`${origin}/index.html?stage=1`);
  await harness.waitForFunction(() => window.received.some((m) => m.command === 'tarvelo:syncRequest'));

  const send = (command, payload) => harness.evaluate(([c, p]) => window.send(c, p), [command, payload]);
  const received = () => harness.evaluate(() => window.received);

  /** The first heartbeat that arrives from now on. */
  async function nextHeartbeat() {
    const from = await harness.evaluate(() => window.received.length);
    const handle = await harness.waitForFunction(
      (start) => window.received.slice(start).find((m) => m.command === 'tarvelo:stageHeartbeat')?.payload,
      from,
    );
    return handle.jsonValue();
  }

  /** Sends the program the way the operator does. */
  function sync(show, index, extra = {}) {
    return send('tarvelo:showLoaded', {
      showId: show.id,
      title: show.title,
      show,
      index,
      phase: 'active',
      mediaPaths: { v1: 'clip.mp4', a1: 'tone.mp3', img: 'зал (1).png', bad: 'broken.mp4' },
      emergencySplash: { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' },
      overlay: 'none',
      apiBase: '',
      renderProfile: 'quality',
      ...extra,
    });
  }

  const visibleLayer = () => stage.locator('.stage-layer.visible');
  return { context, harness, stage, send, received, sync, nextHeartbeat, visibleLayer };
}

export function showOf(blocks, transitionDurationMs = 400) {
  return { id: 'show-e2e', title: 'Проверка сцены', version: 1, defaults: { transitionDurationMs }, blocks };
}

/**
 * A suite's shared browser and server: the built app, the media fixtures and the harness page.
 * Call inside `describe`; the answer's `browser` and `origin` are set once the suite has started.
 */
export function stageSuite() {
  const suite = { browser: null, origin: '' };
  let server;
  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    server = await serveDirectory(distDir, {
      ...makeMediaFixtures(),
      '/harness.html': { type: 'text/html; charset=utf-8', body: HARNESS_PAGE },
    });
    suite.origin = server.origin;
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
    await server?.close();
  });
  return suite;
}
