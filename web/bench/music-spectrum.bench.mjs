// The music engine's spectrum read in headless Chromium while a tone plays, against a reference
// from the same run: the frame period of an empty requestAnimationFrame callback. Reported: the
// frame period with one read per frame (as the DJ panel's spectrum does), the same with the
// feed's reduction to 64 bins, and one read's own time as a share of the empty frame.
import { launchBrowser } from '../e2e/support/browser.mjs';
import { serveModules } from '../e2e/support/module-server.mjs';
import { wavPage } from '../e2e/support/tones.mjs';

const FRAMES = 240;
const READS = 20000;

const PAGE = `<!doctype html><meta charset="utf-8"><title>spectrum</title>
<script type="module">
import { createMusicEngine } from '/music/engine/music-engine.ts';
import { spectrumToBins } from '/core/visualizer/spectrum.ts';
window.bench = { createMusicEngine, spectrumToBins };
</script>`;

const server = await serveModules({ '/bench.html': PAGE, '/tone.wav': wavPage({ frequency: 440, seconds: 30 }) });
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${server.origin}/bench.html`);
  await page.waitForFunction(() => window.bench !== undefined, null, { timeout: 60000 });
  const figures = await page.evaluate(
    async ({ frames, reads }) => {
      const { createMusicEngine, spectrumToBins } = window.bench;
      const engine = createMusicEngine({ resolveUrl: async (path) => path, releaseUrl: () => {}, storage: null });
      engine.setQueue([{ id: 'tone', title: 'tone', path: '/tone.wav', ext: 'wav', addedAt: 0 }]);
      await engine.playIndex(0);
      await new Promise((resolve) => setTimeout(resolve, 500));
      const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      async function period(work) {
        await nextFrame();
        const start = performance.now();
        for (let i = 0; i < frames; i += 1) {
          await nextFrame();
          work();
        }
        return (performance.now() - start) / frames;
      }
      let sink = 0;
      const empty = await period(() => {});
      const read = await period(() => {
        sink += engine.getSpectrum()[10];
      });
      const reduced = await period(() => {
        sink += spectrumToBins(engine.getSpectrum(), 64)[3];
      });
      const t0 = performance.now();
      for (let i = 0; i < reads; i += 1) sink += engine.getSpectrum()[10];
      const perRead = (performance.now() - t0) / reads;
      const playing = engine.isPlaying && sink > 0;
      engine.dispose();
      return { empty, read, reduced, perRead, playing };
    },
    { frames: FRAMES, reads: READS },
  );
  if (!figures.playing) throw new Error('the tone did not play: the figures would measure silence');
  const ratio = (value) => `${(value / figures.empty).toFixed(3)}x`;
  console.log(`music spectrum, ${FRAMES} frames each; empty rAF callback: ${figures.empty.toFixed(2)} ms per frame`);
  console.log(`one getSpectrum per frame:            ${figures.read.toFixed(2)} ms per frame, ${ratio(figures.read)}`);
  console.log(
    `getSpectrum + 64 bins per frame:      ${figures.reduced.toFixed(2)} ms per frame, ${ratio(figures.reduced)}`,
  );
  const share = ((figures.perRead / figures.empty) * 100).toFixed(4);
  console.log(
    `one getSpectrum, mean of ${READS}:    ${(figures.perRead * 1000).toFixed(2)} µs, ${share} % of an empty frame`,
  );
} finally {
  await browser.close();
  await server.close();
}
