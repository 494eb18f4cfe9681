// The command round trip from the operator page (median and 99th percentile) with the event loop
// idle and while 200 MB media imports copy, and the stage page's frame rate during those imports
// as a ratio to its idle frame rate; all measured in this run. Both phases call at the same pace.
// One 200 MB copy from the page cache takes a fraction of a second, so several distinct files are
// imported one after another to give the frame rate a window worth measuring.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const IMPORT_BYTES = 200 * 1024 * 1024;
const IDLE_MS = 3000;
const IMPORTS = 4;
const PACE_MS = 5;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

// Round trips of "is_stage_open", one every PACE_MS, for `ms` or until the imports are done.
const roundTrips = `
  const [ms, pace, done] = arguments;
  const host = window.__TARVELO_HOST__;
  const times = [];
  const end = performance.now() + ms;
  (async () => {
    while (performance.now() < end && !window.__importDone) {
      const start = performance.now();
      await host.invoke('is_stage_open');
      times.push(performance.now() - start);
      await new Promise((resolve) => setTimeout(resolve, pace));
    }
    done(times);
  })();`;

// Imports the files one after another; each differs from the others, so each is copied.
const importAll = `
  const sources = arguments[0];
  window.__importDone = false;
  (async () => {
    try {
      for (const sourcePath of sources) await window.__TARVELO_HOST__.invoke('import_media', { sourcePath });
    } catch (e) {
      window.__importError = String(e);
    }
    window.__importDone = true;
  })();`;

// Frame times on the stage page, kept from now on.
const recordFrames = `
  window.__frames = [];
  const tick = () => { window.__frames.push(Date.now()); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;
const framesBetween = 'const [a, b] = arguments; return window.__frames.filter((t) => t >= a && t <= b).length;';

const folder = mkdtempSync(join(tmpdir(), 'tarvelo-bench-'));
const chunk = Buffer.alloc(8 * 1024 * 1024);
for (let i = 0; i < chunk.length; i += 4) chunk.writeUInt32LE((i * 2654435761) >>> 0, i);
const content = Buffer.concat(Array.from({ length: IMPORT_BYTES / chunk.length }, () => chunk));
const sources = Array.from({ length: IMPORTS }, (_, i) => {
  const path = join(folder, `big-${i}.mp4`);
  content[0] = i;
  writeFileSync(path, content);
  return path;
});

const host = await Host.start({ program: resolve(build, 'tarvelo') });
try {
  const operator = await host.currentHandle();
  await host.invoke('open_stage_window');
  await waitFor(async () => (await host.handles()).length === 2, { what: 'the stage page' });
  const stage = (await host.handles()).find((h) => h !== operator);
  await host.switchTo(stage);
  await host.waitForPage('stage');
  await host.execute(recordFrames);
  await host.switchTo(operator);

  const idleStart = Date.now();
  const idle = await host.executeAsync(roundTrips, IDLE_MS, PACE_MS);
  const idleEnd = Date.now();

  await host.execute(importAll, sources);
  const busyStart = Date.now();
  const busy = await host.executeAsync(roundTrips, 60000, PACE_MS);
  const busyEnd = Date.now();
  const importError = await host.execute('return window.__importError || null');
  if (importError) throw new Error(`import failed: ${importError}`);

  await host.switchTo(stage);
  const idleFps = (await host.execute(framesBetween, idleStart, idleEnd)) / ((idleEnd - idleStart) / 1000);
  const busyFps = (await host.execute(framesBetween, busyStart, busyEnd)) / ((busyEnd - busyStart) / 1000);

  const fmt = (v) => v.toFixed(2);
  console.log(`round trip idle:        median ${fmt(percentile(idle, 50))} ms, p99 ${fmt(percentile(idle, 99))} ms (${idle.length} calls)`);
  console.log(`round trip during copy: median ${fmt(percentile(busy, 50))} ms, p99 ${fmt(percentile(busy, 99))} ms (${busy.length} calls, ${IMPORTS} imports in ${busyEnd - busyStart} ms)`);
  console.log(`round trip ratio (median, during copy / idle): ${fmt(percentile(busy, 50) / percentile(idle, 50))}`);
  console.log(`stage frame rate: idle ${fmt(idleFps)} fps, during copy ${fmt(busyFps)} fps, ratio ${fmt(busyFps / idleFps)}`);
} finally {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
}
