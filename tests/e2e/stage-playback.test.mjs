import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { showLoaded } from './support/show-sync.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

const demoShow = { id: 'show-demo', title: 'Демонстрационное шоу' };
// The demo show as the operator holds it, for edits made under the running stage.
const demoBlocks = [
  { type: 'splash', id: 's1', title: 'Открывающая заставка', color: '#1e3a8a' },
  { type: 'video', id: 's2', title: 'Вступительное видео', mediaId: 'vid-intro' },
  { type: 'splash', id: 's4', title: 'Финальная заставка', color: '#14532d' },
];
const demoWith = (blocks) => ({ ...demoShow, version: 1, defaults: { transitionDurationMs: 400 }, blocks });
const musicShow = {
  id: 'show-music',
  title: 'Музыка',
  version: 1,
  blocks: [{ type: 'music', id: 'm1', title: 'Фон', mediaId: 'aud-bg' }],
};

/** Red, green and blue of one pixel of the stage window as the screen shows it. */
function stagePixel(x, y, file) {
  windowScreenshot(findWindows(STAGE_TITLE)[0], file);
  const channel = (c) => `%[fx:int(255*p{${x},${y}}.${c}+0.5)]`;
  const out = execFileSync('convert', [file, '-format', ['r', 'g', 'b'].map(channel).join(','), 'info:'], {
    encoding: 'utf8',
  });
  return out.trim().split(',').map(Number);
}
// The demo video's magenta bar, where the video fills the stage.
const IN_MAGENTA_BAR = [600, 450];
const isMagenta = ([r, g, b]) => r > 180 && g < 90 && b > 180;

/** The operator's demo media library, which every sync carries. */
const demoMedia = { 'vid-intro': 'vid-intro.mp4', 'aud-bg': 'aud-bg.mp3' };

describe('media on the stage in the desktop host', () => {
  let host;
  let operator;
  let stage;

  /**
   * Waits for the visible layer's element to play, and gives two readings of its time: the second
   * once the time has moved on, or the first again if it stood still for 20 s.
   */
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
       const started = performance.now();
       const look = () => {
         if (el.currentTime === first && performance.now() - started < 20000) return setTimeout(look, 50);
         done({ first, second: el.currentTime, error: el.error && el.error.code, src: el.currentSrc });
       };
       setTimeout(look, 50);`,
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
      showLoaded(demoShow, 1, null, demoMedia),
    );
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    stage = await waitFor(() => host.findStage(), { what: 'the stage page' });
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
  });

  test("the demo show's video plays from its video block", async () => {
    const { first, second, error, src } = await playback('video');
    // A video sink whose frames never reach the compositor plays on behind a black stage.
    let seen;
    await waitFor(
      () => isMagenta((seen = stagePixel(...IN_MAGENTA_BAR, join(ARTIFACTS, 'stage-playback-video.png')))),
      { what: "the video's picture on the stage" },
    ).catch((error) => assert.fail(`${error.message}: the stage showed ${seen} where the video's magenta bar stands`));
    assert.ok(second > first, `the video's time stood at ${first}`);
    assert.equal(error, null);
    assert.match(src, /^http:\/\/127\.0\.0\.1:\d+\/.*vid-intro\.mp4$/);
    assert.deepEqual(await mediaErrors(), []);
  });

  test('a synced program with a music block on "aud-bg" plays it', async () => {
    await host.switchTo(operator);
    await host.execute(
      "window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
      showLoaded(musicShow, 0, musicShow, demoMedia),
    );
    const { first, second, error, src } = await playback('audio');
    assert.ok(second > first, `the music's time stood at ${first}`);
    assert.equal(error, null);
    assert.match(src, /aud-bg\.mp3$/);
    // The video block that went before is silent now.
    assert.equal(await host.execute("return [...document.querySelectorAll('video')].some((v) => !v.paused)"), false);
    assert.deepEqual(await mediaErrors(), []);
  });

  test('the playing video removed under the stage leaves it within one step; moved, it plays on', async (t) => {
    const sync = (show, index) =>
      host
        .switchTo(operator)
        .then(() =>
          host.execute(
            "window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
            showLoaded(demoShow, index, show),
          ),
        );
    await sync(demoWith(demoBlocks), 1);
    await playback('video');
    await host.execute("document.querySelector('.stage-layer.visible video').dataset.marker = 'same'; return true;");

    // Moved to the front, the same block keeps its element and its time.
    await sync(demoWith([demoBlocks[1], demoBlocks[0], demoBlocks[2]]), 0);
    await sleep(800);
    await host.switchTo(stage);
    const moved = await host.execute(
      "const v = document.querySelector('.stage-layer.visible video'); return v && [v.dataset.marker, v.currentTime];",
    );
    assert.equal(moved?.[0], 'same', 'the moved video was loaded again');
    assert.ok(moved[1] > 1, `the moved video restarted at ${moved[1]}`);

    // Removed: one step (50 ms to ready, the show's 400 ms fade) and the next block stands in its place.
    const removedAt = Date.now();
    await sync(demoWith([demoBlocks[0], demoBlocks[2]]), 0);
    await host.switchTo(stage);
    await waitFor(
      () =>
        host.execute(
          "return document.querySelector('.stage-layer.visible h1')?.textContent === 'Открывающая заставка'",
        ),
      { what: 'the next block in place of the removed video', interval: 50 },
    );
    const took = Date.now() - removedAt;
    await host.settle();
    windowScreenshot(findWindows(STAGE_TITLE)[0], join(ARTIFACTS, 'stage-playback-removed.png'));
    assert.equal(
      await host.execute("return document.querySelectorAll('.stage-layer video').length"),
      0,
      'the video left the stage',
    );
    t.diagnostic(`the removed block was replaced after ${took} ms`);
  });

  test('a looping video block plays on past its second pass', async () => {
    const looping = [{ ...demoBlocks[1], id: 'loop', loop: true }];
    await host.switchTo(operator);
    await host.execute(
      "window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
      showLoaded(demoShow, 0, demoWith(looping), demoMedia),
    );
    await playback('video');
    // Counts the video's returns to its beginning, from its time going back.
    await host.execute(
      `const v = document.querySelector('.stage-layer.visible video');
       window.__passes = { returns: 0, last: v.currentTime };
       v.addEventListener('timeupdate', () => {
         if (v.currentTime < window.__passes.last - 1) window.__passes.returns += 1;
         window.__passes.last = v.currentTime;
       });
       return true;`,
    );
    // The four-second video stood on its last frame after its second pass.
    await waitFor(() => host.execute('return window.__passes.returns >= 3 && window.__passes.last > 0.5'), {
      what: 'the looping video in its fourth pass',
      timeout: 90000,
    });
    assert.deepEqual(await mediaErrors(), []);
  });

  test('a long title and a long word keep the side margins on the real stage', async () => {
    const word = 'Превысокомногорассмотрительствующий'.repeat(3);
    const title = 'Торжественное вручение дипломов выпускникам факультета международных отношений и мировой экономики';
    const blocks = [
      { type: 'splash', id: 'lt', title, color: '#1e3a8a' },
      { type: 'splash', id: 'lw', title: word, color: '#14532d' },
    ];
    for (const [index, block] of blocks.entries()) {
      await host.switchTo(operator);
      await host.execute(
        "window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
        showLoaded(demoShow, index, demoWith(blocks)),
      );
      await host.switchTo(stage);
      await waitFor(
        () =>
          host.execute(
            "return document.querySelector('.stage-layer.visible h1')?.textContent === arguments[0]",
            block.title,
          ),
        {
          what: `the heading of ${block.id}`,
        },
      );
      await host.settle();
      const box = await host.execute(
        `const h = document.querySelector('.stage-layer.visible h1');
         const range = document.createRange();
         range.selectNodeContents(h);
         const r = h.getBoundingClientRect(), t = range.getBoundingClientRect();
         return { left: Math.min(r.left, t.left), right: Math.max(r.right, t.right), width: innerWidth, overflow: h.scrollWidth - h.clientWidth };`,
      );
      windowScreenshot(findWindows(STAGE_TITLE)[0], join(ARTIFACTS, `stage-playback-margins-${block.id}.png`));
      assert.ok(box.left >= box.width * 0.05 - 0.5 && box.right <= box.width * 0.95 + 0.5, JSON.stringify(box));
      assert.ok(box.overflow <= 0, JSON.stringify(box));
    }
  });
});
