// The DJ panel's render in headless Chromium with 5,000 and 20,000 tracks, against a reference
// from the same run: a bare list of the same tracks without the panel. Reported for each size:
// mounting until the first frame is drawn, and flipping the sort order until the next frame, each
// as the panel's time and its ratio to the bare list's. Each figure is the median of a few rounds.
import vue from '@vitejs/plugin-vue';
import { launchBrowser } from '../e2e/support/browser.mjs';
import { serveModules } from '../e2e/support/module-server.mjs';

const SIZES = [5000, 20000];
const ROUNDS = 5;

const PAGE = `<!doctype html><meta charset="utf-8"><title>dj</title>
<style>html,body{margin:0;height:100%}#host{display:flex;width:1440px;height:760px}</style>
<div id="host"></div>
<script type="module">
import * as entry from '/bench/dj-panel-entry.ts';
window.bench = entry;
</script>`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serveModules({ '/bench.html': PAGE }, { plugins: [vue()] });
const browser = await launchBrowser();
try {
  const page = await (await browser.newContext({ viewport: { width: 1440, height: 900 } })).newPage();
  await page.goto(`${server.origin}/bench.html`);
  await page.waitForFunction(() => window.bench !== undefined, null, { timeout: 120000 });
  console.log(`DJ panel render, median of ${ROUNDS} rounds; reference: a bare list of the same tracks`);
  for (const size of SIZES) {
    const figures = await page.evaluate(
      async ({ size, rounds }) => {
        const host = document.getElementById('host');
        const tracks = window.bench.library(size);
        const panel = [];
        const bare = [];
        // Alternating rounds, so a slow moment of a loaded machine falls on both sides alike.
        for (let i = 0; i < rounds; i += 1) {
          panel.push(await window.bench.renderPanel(host, tracks));
          bare.push(await window.bench.renderBareList(host, tracks));
        }
        return { panel, bare };
      },
      { size, rounds: ROUNDS },
    );
    if (figures.panel.some((round) => round.rows === 0))
      throw new Error('the panel drew no rows: the figures would measure nothing');
    for (const what of ['mounted', 'flipped']) {
      const panel = median(figures.panel.map((round) => round[what]));
      const bare = median(figures.bare.map((round) => round[what]));
      const label = what === 'mounted' ? 'mount to first frame' : 'sort flip to next frame';
      console.log(
        `${String(size).padStart(6)} tracks, ${label.padEnd(24)} panel ${panel.toFixed(1).padStart(7)} ms, bare list ${bare.toFixed(1).padStart(7)} ms, ${(panel / bare).toFixed(3)}x`,
      );
    }
  }
} finally {
  await browser.close();
  await server.close();
}
