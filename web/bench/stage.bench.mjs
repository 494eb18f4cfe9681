// Stage figures in headless Chromium at 1920 × 1080, each against a reference from the same run:
// every visualizer preset's draw time per frame for each render profile (reference: the frame
// period of an empty requestAnimationFrame callback), and the time from the stage's swap to the
// video's first frame (reference: a bare <video> starting the same file).
import { cpus, loadavg } from 'node:os';
import { launchBrowser, distDir } from '../e2e/support/browser.mjs';
import { bundleForPage } from '../e2e/support/bundle.mjs';
import { HARNESS_PAGE, makeMediaFixtures } from '../e2e/support/stage-fixtures.mjs';
import { openStage, showOf } from '../e2e/support/stage-session.mjs';
import { serveDirectory } from '../e2e/support/static-server.mjs';

const FRAMES = 90;
const VIDEO_ROUNDS = 5;

const DRAW_PAGE = (script) => `<!doctype html><meta charset="utf-8">
<style>html,body{margin:0;background:#000}canvas{display:block;width:1920px;height:1080px}</style>
<canvas></canvas><script>${script}</script>`;

async function drawFigures(browser, server) {
  const page = await (await browser.newContext({ viewport: { width: 1920, height: 1080 } })).newPage();
  await page.goto(`${server.origin}/draw.html`);
  return page.evaluate(async (frames) => {
    const { drawVisualizerFrame, newCanvasState, resolveRenderProfile, VISUALIZER_PRESETS } = window.StageDraw;
    const canvas = document.querySelector('canvas');
    const ctx = canvas.getContext('2d');
    const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
    async function period(work) {
      await nextFrame();
      const start = performance.now();
      for (let i = 0; i < frames; i++) {
        await nextFrame();
        work(i);
      }
      return (performance.now() - start) / frames;
    }
    const empty = await period(() => {});
    const bins = Array.from({ length: 64 }, (_, i) => 140 + 100 * Math.sin(i / 5));
    const frame = { bins, trackId: 't', title: '', artist: '', playing: true, path: '', time: 0 };
    const rows = [];
    for (const kind of ['eco', 'auto', 'quality']) {
      const profile = resolveRenderProfile(kind, { hardwareConcurrency: 8, deviceMemory: 8 });
      const bounds = {
        pixelBudget: profile.maxPixels,
        dprCap: profile.dprCap,
        minDpr: profile.minDpr,
        density: profile.density,
        heavyEffects: profile.heavyEffects,
      };
      for (const { id } of VISUALIZER_PRESETS) {
        const state = newCanvasState();
        const look = {
          preset: id,
          colors: ['#8b7bff', '#5b8cff', '#3ee0a1'],
          background: '#06070d',
          sensitivity: 1,
          smoothing: 0.72,
          glow: 0.65,
        };
        const times = [];
        const framePeriod = await period((i) => {
          const t0 = performance.now();
          drawVisualizerFrame(canvas, ctx, state, {
            t: i * 16.7,
            w: 1920,
            h: 1080,
            devicePixelRatio: 1,
            look,
            frame,
            frameAgeMs: 0,
            bounds,
          });
          ctx.getImageData(0, 0, 1, 1);
          times.push(performance.now() - t0);
        });
        const drawMs = times.reduce((a, b) => a + b, 0) / frames;
        const medianMs = [...times].sort((a, b) => a - b)[frames >> 1];
        rows.push({
          profile: profile.kind,
          preset: id,
          drawMs,
          medianMs,
          period: framePeriod,
          pixels: `${canvas.width}x${canvas.height}`,
        });
      }
    }
    return { empty, rows };
  }, FRAMES);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function stageFirstFrame(browser, server) {
  const s = await openStage(browser, server.origin);
  await s.stage.evaluate(() => {
    window.firstFrame = new Promise((resolve) => {
      new MutationObserver((_, observer) => {
        const video = document.querySelector('.stage-layer.visible video');
        if (!video) return;
        observer.disconnect();
        const shownAt = performance.now();
        video.requestVideoFrameCallback(() => resolve(performance.now() - shownAt));
      }).observe(document.body, { subtree: true, attributes: true, childList: true, attributeFilter: ['class'] });
    });
  });
  await s.sync(showOf([{ type: 'video', id: 'v', title: 'Видео', mediaId: 'v1', loop: true }], 0), 0);
  const ms = await s.stage.evaluate(() => window.firstFrame);
  await s.context.close();
  return ms;
}

async function bareFirstFrame(browser, server) {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  await page.goto(`${server.origin}/harness.html`);
  const ms = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const video = document.createElement('video');
        video.autoplay = true;
        video.muted = true;
        const start = performance.now();
        video.requestVideoFrameCallback(() => resolve(performance.now() - start));
        video.src = '/media/clip.mp4';
        document.body.append(video);
      }),
  );
  await context.close();
  return ms;
}

const script = await bundleForPage('bench/stage-draw-entry.ts', 'StageDraw');
const server = await serveDirectory(distDir, {
  ...makeMediaFixtures(),
  '/harness.html': { type: 'text/html; charset=utf-8', body: HARNESS_PAGE },
  '/draw.html': { type: 'text/html; charset=utf-8', body: DRAW_PAGE(script) },
});
const browser = await launchBrowser();
try {
  const { empty, rows } = await drawFigures(browser, server);
  console.log(
    `visualizer at 1920 × 1080, ${FRAMES} frames each; empty rAF callback: ${empty.toFixed(2)} ms per frame; load ${loadavg()[0].toFixed(1)} on ${cpus().length} processors`,
  );
  // The median beside the mean: on a busy machine a few frames lose the processor and lift the mean.
  console.log(
    `${'profile'.padEnd(9)}${'preset'.padEnd(11)}${'canvas'.padEnd(11)}${'draw ms'.padStart(8)}${'median'.padStart(8)}${'frame ms'.padStart(10)}${'ratio'.padStart(8)}`,
  );
  for (const r of rows) {
    console.log(
      `${r.profile.padEnd(9)}${r.preset.padEnd(11)}${r.pixels.padEnd(11)}${r.drawMs.toFixed(2).padStart(8)}${r.medianMs.toFixed(2).padStart(8)}${r.period.toFixed(2).padStart(10)}${(r.period / empty).toFixed(2).padStart(7)}x`,
    );
  }
  const stage = [];
  const bare = [];
  for (let i = 0; i < VIDEO_ROUNDS; i++) {
    bare.push(await bareFirstFrame(browser, server));
    stage.push(await stageFirstFrame(browser, server));
  }
  const [s, b] = [median(stage), median(bare)];
  console.log(
    `first video frame, median of ${VIDEO_ROUNDS}: stage swap ${s.toFixed(1)} ms, bare <video> ${b.toFixed(1)} ms, ratio ${(s / b).toFixed(2)}x`,
  );
} finally {
  await browser.close();
  await server.close();
}
