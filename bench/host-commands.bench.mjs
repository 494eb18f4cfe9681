// The stage page's frame rate while the host works hard, as a ratio to its idle frame rate, and the
// command round trip from the operator page in both phases; all measured in this run. The work: a
// package of about 512 MiB installed and four distinct 200 MB files imported, all asked for at once
// (the host runs them one after another on its worker), repeated until at least 5 s have passed.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';

const build = resolve(process.env.TARVELO_BUILD_DIR ?? 'build');
const MiB = 1024 * 1024;
const IMPORT_BYTES = 200 * 1000 * 1000;
const IMPORTS = 4;
// Seven files at the largest size an entry may have and one to fill up to the package limit.
const PACKAGE_FILES = [...Array(7).fill(64 * MiB), 60 * MiB];
const MIN_BUSY_MS = 5000;
const IDLE_MS = 5000;
const PACE_MS = 5;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

// Bytes that differ from file to file, so no copy is ever recognised as one stored before.
function filler(size, seed) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i + 4 <= size; i += 4) bytes.writeUInt32LE(((i + seed * 7919) * 2654435761) >>> 0, i);
  return bytes;
}

// Round trips of "is_stage_open", one every `pace` ms, for `ms` or until the work is done.
const roundTrips = `
  const [ms, pace, done] = arguments;
  const host = window.__TARVELO_HOST__;
  const times = [];
  const end = performance.now() + ms;
  (async () => {
    while (performance.now() < end && !window.__workDone) {
      const start = performance.now();
      await host.invoke('is_stage_open');
      times.push(performance.now() - start);
      await new Promise((resolve) => setTimeout(resolve, pace));
    }
    done(times);
  })();`;

// Asks for the install and every import at once, again and again until `minMs` have passed.
const work = `
  const [pkgPath, sources, minMs] = arguments;
  const host = window.__TARVELO_HOST__;
  window.__workDone = false;
  window.__rounds = 0;
  (async () => {
    const start = performance.now();
    try {
      do {
        await Promise.all([host.invoke('install_game', { pkgPath }), ...sources.map((sourcePath) => host.invoke('import_media', { sourcePath }))]);
        window.__rounds += 1;
      } while (performance.now() - start < minMs);
    } catch (e) {
      window.__workError = String(e);
    }
    window.__workDone = true;
  })();`;

// Frame times on the stage page, kept from now on.
const recordFrames = `
  window.__frames = [];
  const tick = () => { window.__frames.push(Date.now()); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);`;
const framesBetween = 'const [a, b] = arguments; return window.__frames.filter((t) => t >= a && t <= b).length;';

const folder = mkdtempSync(join(tmpdir(), 'tarvelo-bench-'));
const game = join(folder, 'game');
cpSync(fileURLToPath(new URL('../tests/fixtures/games/fixture-game', import.meta.url)), game, { recursive: true });
mkdirSync(join(game, 'media'));
PACKAGE_FILES.forEach((size, i) => writeFileSync(join(game, 'media', `part-${i}.bin`), filler(size, i)));
const pkgPath = join(folder, 'big.tvpk');
execFileSync(join(build, 'tests', 'package_kit', 'tarvelo_make_package'), [
  game,
  join(build, 'test-keys', 'package-signing.key'),
  pkgPath,
  '9.0.0',
]);
rmSync(game, { recursive: true, force: true });
const sources = Array.from({ length: IMPORTS }, (_, i) => {
  const path = join(folder, `clip-${i}.mp4`);
  writeFileSync(path, filler(IMPORT_BYTES, 100 + i));
  return path;
});

// The test build carries the key that signed the package.
const host = await Host.start({ program: join(build, 'tarvelo_e2e') });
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

  await host.execute(work, pkgPath, sources, MIN_BUSY_MS);
  const busyStart = Date.now();
  const busy = await host.executeAsync(roundTrips, 600000, PACE_MS);
  await waitFor(() => host.execute('return window.__workDone'), { what: 'the work', timeout: 600000 });
  const busyEnd = Date.now();
  const workError = await host.execute('return window.__workError || null');
  if (workError) throw new Error(`the work failed: ${workError}`);
  const rounds = await host.execute('return window.__rounds');

  await host.switchTo(stage);
  const idleFps = (await host.execute(framesBetween, idleStart, idleEnd)) / ((idleEnd - idleStart) / 1000);
  const busyFps = (await host.execute(framesBetween, busyStart, busyEnd)) / ((busyEnd - busyStart) / 1000);

  const fmt = (v) => v.toFixed(2);
  const packageMiB = PACKAGE_FILES.reduce((a, b) => a + b, 0) / MiB;
  console.log(
    `work: ${rounds} round(s) of a ${packageMiB} MiB package install and ${IMPORTS} imports of 200 MB in ${busyEnd - busyStart} ms`,
  );
  console.log(
    `round trip idle: median ${fmt(percentile(idle, 50))} ms, p99 ${fmt(percentile(idle, 99))} ms (${idle.length} calls)`,
  );
  console.log(
    `round trip busy: median ${fmt(percentile(busy, 50))} ms, p99 ${fmt(percentile(busy, 99))} ms (${busy.length} calls)`,
  );
  console.log(`round trip ratio (median, busy / idle): ${fmt(percentile(busy, 50) / percentile(idle, 50))}`);
  console.log(`stage frame rate: idle ${fmt(idleFps)} fps, busy ${fmt(busyFps)} fps, ratio ${fmt(busyFps / idleFps)}`);
} finally {
  await host.stop();
  rmSync(folder, { recursive: true, force: true });
}
