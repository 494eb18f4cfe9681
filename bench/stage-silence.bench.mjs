// Which stage pages the program ends by itself, measured from outside on the real program: on a
// loaded machine (the program on a few cores that busy loops share) a page kept busy by a huge
// image or by a switch from a video to the visualizer must never be ended without the operator,
// and at rest a page whose process is stopped, as when the engine's threads wait on each other
// for good, must be ended soon after its last beat and show its block again.
// TARVELO_BENCH_CORES names the cores (default: the last four), TARVELO_BENCH_LOOPS the busy loops
// (default 8), TARVELO_BENCH_SPAN_S how long each loaded case is watched (default 150).
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, statSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { waitFor } from '../tests/e2e/support/host.mjs';
import { webProcesses } from '../tests/e2e/support/processes.mjs';
import { startAfterFirst } from './support/console.mjs';
import { ENDED_ASKED, ENDED_BLOCKED, ENDED_FOR_CONSOLE } from './support/soak-hangs.mjs';

const build = resolve(process.env.TARVELO_BUILD_DIR ?? 'build');
const count = cpus().length;
const CORES = process.env.TARVELO_BENCH_CORES ?? (count > 4 ? `${count - 4}-${count - 1}` : `0-${count - 1}`);
const LOOPS = Number(process.env.TARVELO_BENCH_LOOPS ?? 8);
const SPAN_MS = Number(process.env.TARVELO_BENCH_SPAN_S ?? 150) * 1000;
const DATA = 'app.tarvelo.desktop';

const wall = () => performance.timeOrigin + performance.now();
const load = () =>
  loadavg()
    .map((l) => l.toFixed(1))
    .join(' ');

// Everything started from here on, the program included, runs on those cores.
execFileSync('taskset', ['-a', '-p', '-c', CORES, String(process.pid)], { stdio: 'ignore' });

const scratch = mkdtempSync(join(tmpdir(), 'tarvelo-silence-'));
function jpeg(side) {
  const file = join(scratch, `${side}.jpg`);
  const source = ['-f', 'lavfi', '-i', `testsrc=s=${side}x${side}`];
  execFileSync('ffmpeg', [
    '-loglevel',
    'error',
    ...source,
    '-frames:v',
    '1',
    '-pix_fmt',
    'yuvj420p',
    '-q:v',
    '5',
    file,
  ]);
  return file;
}

function busyLoops() {
  const loops = Array.from({ length: LOOPS }, () =>
    spawn('taskset', ['-c', CORES, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }),
  );
  return () => loops.forEach((loop) => loop.kill('SIGKILL'));
}

/** The program with `blocks` live from the first, the stage open, the huge images in its media list. */
async function startShow(blocks, images = []) {
  const host = await startAfterFirst({ program: join(build, 'tarvelo') });
  const ends = [];
  host.driver.stderr.on('data', (chunk) => {
    const text = chunk.toString();
    for (const line of [ENDED_BLOCKED, ENDED_ASKED]) if (text.includes(line)) ends.push({ line, at: wall() });
    if (text.includes(ENDED_FOR_CONSOLE) && !text.includes(ENDED_BLOCKED) && !text.includes(ENDED_ASKED))
      ends.push({ line: ENDED_FOR_CONSOLE, at: wall() });
  });
  await waitFor(() => host.consoleReady(), { what: 'the console', timeout: 120000 });
  // The images are put in place as a library from before would hold them, past any check at import.
  const media = images.map(({ id, file }) => {
    const path = join(host.root, 'data', DATA, 'media', `${id}.jpg`);
    mkdirSync(join(host.root, 'data', DATA, 'media'), { recursive: true });
    copyFileSync(file, path);
    return {
      id,
      title: id,
      path,
      kind: 'image',
      mime: 'image/jpeg',
      sizeBytes: statSync(path).size,
      folderId: null,
      importedAt: 1,
    };
  });
  if (media.length) {
    await host.executeAsync(
      `const [meta, done] = arguments;
       const opened = indexedDB.open('tarvelo-media', 2);
       opened.onupgradeneeded = () => ['blobs', 'meta'].forEach((n) => opened.result.createObjectStore(n));
       opened.onsuccess = () => {
         const put = opened.result.transaction('meta', 'readwrite').objectStore('meta').put(meta, 'media-meta');
         put.onsuccess = () => (opened.result.close(), done(true));
         put.onerror = () => done(false);
       };`,
      { media, folders: [] },
    );
  }
  const program = { id: 'show-silence', title: 'Тишина', version: 1, defaults: { transitionDurationMs: 0 }, blocks };
  await host.reloadWithStorage({ 'tarvelo:program': program });
  await host.execute(`window.__beats = [];
    window.__TARVELO_HOST__.listen('tarvelo://stage-command', ({ payload }) => {
      if (payload && payload.command === 'tarvelo:stageHeartbeat') window.__beats.push(performance.timeOrigin + performance.now());
    }); return true;`);
  const consoleSide = webProcesses(host.driver.pid);
  await host.execute('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  const status = () =>
    host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage', timeout: 120000 });
  await host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
  const stagePids = () => webProcesses(host.driver.pid).filter((pid) => !consoleSide.includes(pid));
  return { host, ends, stagePids, operator: await host.currentHandle() };
}

const asked = (ends) => ends.filter((end) => end.line === ENDED_ASKED).length;
const unasked = (ends) => ends.filter((end) => end.line !== ENDED_ASKED).length;

/** A loaded machine with `blocks` live; `midway` runs 20 s in. Counts the ends over the span. */
async function loadedCase(what, blocks, images, midway) {
  const show = await startShow(blocks, images);
  const stop = busyLoops();
  const loadBefore = load();
  try {
    await sleep(20000);
    await midway(show);
    await sleep(SPAN_MS - 20000);
  } finally {
    stop();
    await show.host.stop();
  }
  console.log(
    `${what}: ${LOOPS} busy loops on cores ${CORES} for ${SPAN_MS / 1000} s (load ${loadBefore} → ${load()}): ` +
      `ends without the operator ${unasked(show.ends)}, ends the operator asked for ${asked(show.ends)} ` +
      `(ends in all ${show.ends.length})`,
  );
}

/** At rest, the stage page's process stopped under a video: when it was ended, and when the video played again. */
async function stoppedCase() {
  const show = await startShow([{ type: 'video', id: 'v', title: 'Видео', mediaId: 'vid-intro', loop: true }]);
  try {
    await sleep(10000);
    const stopped = show.stagePids();
    for (const pid of stopped) process.kill(pid, 'SIGSTOP');
    // Read before the program ends the page: the driver lets go of its session then.
    await sleep(500);
    const lastBeat = (await show.host.execute('return window.__beats')).at(-1);
    const ended = await waitFor(() => show.ends.find((end) => end.line === ENDED_BLOCKED), {
      what: 'the program ending the stopped page',
      timeout: 60000,
    });
    await waitFor(async () => !(await show.host.sessionAlive()), { what: 'the driver letting go' });
    await show.host.reattach();
    const playing = await waitFor(
      async () => {
        if (!(await show.host.switchToPage('stage'))) return null;
        const yes = await show.host
          .execute(
            "const v = document.querySelector('.stage-layer.visible video'); return !!v && !v.paused && v.currentTime > 0;",
          )
          .catch(() => false);
        return yes ? wall() : null;
      },
      { what: 'the video playing again', timeout: 60000, interval: 50 },
    );
    for (const pid of stopped) {
      try {
        process.kill(pid, 'SIGCONT');
      } catch {
        // Ended by the program.
      }
    }
    console.log(
      `a stopped stage page at rest (load ${load()}): ended ${Math.round(ended.at - lastBeat)} ms after its last beat, ` +
        `its video playing again ${Math.round(playing - lastBeat)} ms after it; ends in all ${show.ends.length}`,
    );
  } finally {
    await show.host.stop();
  }
}

async function loadedCases() {
  const huge = [
    { id: 'img-16000', file: jpeg(16000) },
    { id: 'img-10000', file: jpeg(10000) },
  ];
  const reloadAsked = async ({ host, operator }) => {
    await host.switchTo(operator);
    await host.execute(
      "setTimeout(() => window.__TARVELO_HOST__.invoke('reload_stage_window', {}), 100); return true;",
    );
  };
  for (const { id } of huge) {
    await loadedCase(
      `a ${id.slice(4)} x ${id.slice(4)} JPEG splash live, one reload asked by the operator`,
      [{ type: 'splash', id: 's', title: 'Заставка', color: '#1e3a8a', imageId: id }],
      huge,
      reloadAsked,
    );
  }
  await loadedCase(
    'a video switched to the visualizer',
    [
      { type: 'video', id: 'v', title: 'Видео', mediaId: 'vid-intro', loop: true },
      { type: 'visualizer', id: 'z', title: 'Танцпол', preset: 'bars', palette: 'violet' },
    ],
    [],
    async ({ host, operator }) => {
      await host.switchTo(operator);
      await host.execute('document.querySelector(\'[aria-label="Следующий блок"]\').click(); return true;');
    },
  );
}

// TARVELO_BENCH_AT_REST=1 runs the last case alone.
const atRestOnly = process.env.TARVELO_BENCH_AT_REST === '1';
try {
  if (!atRestOnly) await loadedCases();
  await stoppedCase();
} finally {
  execFileSync('rm', ['-rf', scratch]);
}
