// Time from launching the program to the operator page's first contentful paint, as a ratio to a
// bare WebKitGTK window loading a one-line page, both launched through WebKitWebDriver and measured
// in this run (median of several).
import { join } from 'node:path';
import { Host } from '../tests/e2e/support/host.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const runs = Number(process.env.TARVELO_BENCH_RUNS ?? 7);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const firstPaint = `
  const done = arguments[0];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') done(performance.timeOrigin + e.startTime);
  }).observe({ type: 'paint', buffered: true });`;

async function launchToFirstPaint(program, page) {
  let started = 0;
  const host = await Host.start({ program, page, onLaunch: () => (started = Date.now()) });
  const paint = await host.executeAsync(firstPaint);
  await host.closeWindow().catch(() => {});
  await host.stop();
  return paint - started;
}

const bare = () => launchToFirstPaint(join(build, 'bench', 'tarvelo_bare_webview'), null);
const ours = () => launchToFirstPaint(join(build, 'tarvelo'), 'operator');

const bareTimes = [];
const ourTimes = [];
for (let i = 0; i < runs; i++) {
  bareTimes.push(await bare());
  ourTimes.push(await ours());
}
const reference = median(bareTimes);
const measured = median(ourTimes);
console.log(`bare WebKitGTK window, one-line page: median ${reference.toFixed(0)} ms to first paint`);
console.log(`Tarvelo operator page:               median ${measured.toFixed(0)} ms to first paint`);
console.log(`start-up ratio: ${(measured / reference).toFixed(2)}x (aim: at most 1.3x)`);
