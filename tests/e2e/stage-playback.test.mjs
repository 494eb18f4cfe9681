import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { findStage, Host, waitFor } from './support/host.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

const demoShow = { id: 'show-demo', title: 'Демонстрационное шоу' };
const musicShow = {
  id: 'show-music',
  title: 'Музыка',
  version: 1,
  blocks: [{ type: 'music', id: 'm1', title: 'Фон', mediaId: 'aud-bg' }],
};

/**
 * The program sync as the operator builds it, with the operator's demo media library. Without a
 * program the stage loads the one with that id from its own repositories, which hold the demo show.
 */
const showLoaded = ({ id, title }, index, show = null) => ({
  command: 'tarvelo:showLoaded',
  payload: {
    showId: id,
    title,
    show,
    index,
    phase: 'active',
    mediaPaths: { 'vid-intro': 'vid-intro.mp4', 'aud-bg': 'aud-bg.mp3' },
    emergencySplash: { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' },
    overlay: 'none',
    apiBase: 'https://service.example/api/v1',
    renderProfile: 'auto',
  },
});

describe('media on the stage in the desktop host', () => {
  let host;
  let operator;
  let stage;


  /** Waits for the visible layer's element to play, and gives two readings of its time a moment apart. */
  async function playback(selector) {
    await host.switchTo(stage);
    const element = `document.querySelector('.stage-layer.visible ${selector}')`;
    await waitFor(() => host.execute(`const el = ${element}; return !!el && el.currentTime > 1;`), {
      what: `${selector} on the stage to play`,
    });
    return host.executeAsync(
      `const done = arguments[0];
       const el = ${element};
       const first = el.currentTime;
       setTimeout(() => done({ first, second: el.currentTime, error: el.error && el.error.code, src: el.currentSrc }), 600);`,
    );
  }

  const mediaErrors = async () => {
    await host.switchTo(operator);
    return host.execute('return window.__mediaErrors');
  };

  before(async () => {
    host = await Host.start();
    operator = await host.currentHandle();
    // The test speaks for the operator: it answers the stage's sync request and collects its reports.
    await host.execute(
      `const [sync] = arguments;
       const bridge = window.__TARVELO_HOST__;
       window.__mediaErrors = [];
       bridge.listen('tarvelo://stage-command', ({ payload: message }) => {
         if (message.command === 'tarvelo:syncRequest') bridge.emit('tarvelo://stage-command', sync);
         if (message.command === 'tarvelo:mediaError') window.__mediaErrors.push(message.payload);
       });`,
      showLoaded(demoShow, 1),
    );
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    stage = await waitFor(() => findStage(host, operator), { what: 'the stage page' });
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
  });

  test("the demo show's video plays from its video block", async () => {
    const { first, second, error, src } = await playback('video');
    windowScreenshot(findWindows(STAGE_TITLE)[0], join(ARTIFACTS, 'stage-playback-video.png'));
    assert.ok(second > first, `the video's time stood at ${first}`);
    assert.equal(error, null);
    assert.match(src, /^http:\/\/127\.0\.0\.1:\d+\/.*vid-intro\.mp4$/);
    assert.deepEqual(await mediaErrors(), []);
  });

  test('a synced program with a music block on "aud-bg" plays it', async () => {
    await host.switchTo(operator);
    await host.execute(
      "window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
      showLoaded(musicShow, 0, musicShow),
    );
    const { first, second, error, src } = await playback('audio');
    assert.ok(second > first, `the music's time stood at ${first}`);
    assert.equal(error, null);
    assert.match(src, /aud-bg\.mp3$/);
    // The video block that went before is silent now.
    assert.equal(await host.execute("return [...document.querySelectorAll('video')].some((v) => !v.paused)"), false);
    assert.deepEqual(await mediaErrors(), []);
  });
});
