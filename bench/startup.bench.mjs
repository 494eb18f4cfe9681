// Start-up of the real program, as on any start but its first, against a bare WebKitGTK window
// loading a one-line page, launched by turns through WebKitWebDriver in this run. Each is timed
// from its own process's start (read from /proc), so the driver's connection and session set-up
// count for neither: to the page's first contentful paint, and for the program also to the console
// being usable (its ready mark). Medians of several launches each.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';
import { machineLoad, median } from './support/figures.mjs';
import { firstStartFolders } from './support/console.mjs';
import { programProcess } from './support/processes.mjs';
import { chosenRenderPath } from './support/render-path.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const runs = Math.max(5, Number(process.env.TARVELO_BENCH_RUNS ?? 7));
const TICKS_PER_SECOND = 100;

/**
 * When the process started, in wall-clock milliseconds: its age read against the system's uptime,
 * both in hundredths of a second, taken back from now. (The boot time /proc/stat gives is in whole
 * seconds, which put up to a second into every figure alike and squeezed each ratio towards 1.)
 */
function startedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const ticks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const now = Date.now();
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return now - (uptimeSeconds - ticks / TICKS_PER_SECOND) * 1000;
}

// Wall-clock times of the first contentful paint and of the console's ready mark (null without one).
const pageTimes = `
  const done = arguments[0];
  const wall = (entry) => (entry ? performance.timeOrigin + entry.startTime : null);
  const ready = () => wall(performance.getEntriesByName('tarvelo:console-ready')[0]);
  new PerformanceObserver((list) => {
    const paint = list.getEntries().find((e) => e.name === 'first-contentful-paint');
    if (paint) done({ paint: wall(paint), ready: ready() });
  }).observe({ type: 'paint', buffered: true });`;

async function launch(program, page, options) {
  const host = await Host.start({ program, page, ...options });
  try {
    const started = startedAt(programProcess(host.driver.pid, program));
    const times = await host.executeAsync(pageTimes);
    // The console marks itself ready a little after its first paint.
    if (page && times.ready === null) {
      const readyMark =
        "const e = performance.getEntriesByName('tarvelo:console-ready')[0]; return e ? performance.timeOrigin + e.startTime : null";
      times.ready = await waitFor(() => host.execute(readyMark), {
        what: 'the console ready',
        timeout: 30000,
        interval: 20,
      });
    }
    return { paint: times.paint - started, ready: times.ready === null ? null : times.ready - started };
  } finally {
    await host.closeWindow().catch(() => {});
    await host.stop();
  }
}

// Each launch of the program is a later start on folders its first start set up, and the bare
// window draws on the render path that start measured.
const home = await firstStartFolders({ program: join(build, 'tarvelo') });
const bareEnv = { TARVELO_BARE_RENDER_PATH: chosenRenderPath(home) };
const bare = { paint: [] };
const ours = { paint: [], ready: [] };
for (let i = 0; i < runs; i++) {
  const reference = await launch(join(build, 'bench', 'tarvelo_bare_webview'), null, { env: bareEnv });
  bare.paint.push(reference.paint);
  const measured = await launch(join(build, 'tarvelo'), 'operator', { home });
  ours.paint.push(measured.paint);
  ours.ready.push(measured.ready);
}
const reference = median(bare.paint);
console.log(
  `bare WebKitGTK window, one-line page: median ${reference.toFixed(0)} ms from process start to first paint`,
);
console.log(
  `Tarvelo operator page: median ${median(ours.paint).toFixed(0)} ms to first paint, ${median(ours.ready).toFixed(0)} ms to a usable console`,
);
console.log(`first paint: ${(median(ours.paint) / reference).toFixed(2)}x (aim: at most 1.05x)`);
console.log(`usable console: ${(median(ours.ready) / reference).toFixed(2)}x (aim: at most 1.3x)`);
console.log(`${runs} launches each, taking turns; ${machineLoad()}`);
