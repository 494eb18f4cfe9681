// One stage tab and one harness tab in a shared browser context: the harness plays the operator.
import { GAME_PAGE } from './stage-fixtures.mjs';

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
      { timeout: 8000 },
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
