// The visualizer on the desktop host's real stage window (WebKitGTK under Xvfb, 1920 × 1080, the
// stage's own render profile): for every preset, fed a spectrum every 50 ms as the operator's feed
// does, the page's animation-frame rate and 95th-percentile frame interval, and the canvas's paced
// draws, beside the engine's own limit: a bare WebKitGTK window of the same size redrawing a
// 1920 × 1080 canvas of 64 bars on every frame, on each of the three render paths, the best taken.
// The references take turns with each preset, five times over; medians of the rounds. The splash
// block's rate is shown as before.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';
import { searchWindows } from '../tests/e2e/support/x11.mjs';
import { median } from './support/figures.mjs';
import { programProcess } from './support/processes.mjs';
import { renderPathRecord } from './support/render-path.mjs';
import { startAfterFirst } from './support/console.mjs';

const SPAN_MS = Number(process.env.TARVELO_BENCH_SPAN_MS ?? 2000);
// Each preset is measured this many times, each time right after the bare references; medians.
const ROUNDS = Math.max(5, Number(process.env.TARVELO_BENCH_ROUNDS ?? 5));
const WARM_MS = 1000;
// The presets in the builder's order.
const ALL_PRESETS = 'bars mirror equalizer wave rings radial orb pulse tunnel spiral grid stars blob aurora dots'.split(
  ' ',
);
const presets = process.env.TARVELO_BENCH_PRESETS?.split(',') ?? ALL_PRESETS;

const sync = (blocks, index) => ({
  command: 'tarvelo:showLoaded',
  payload: {
    showId: 'show-bench',
    title: 'Замер сцены',
    show: { id: 'show-bench', title: 'Замер сцены', version: 1, blocks },
    index,
    phase: 'active',
    mediaPaths: {},
    emergencySplash: { mediaId: '', kind: '', loop: true, title: '', subtitle: '' },
    overlay: 'none',
    apiBase: '',
    renderProfile: process.env.TARVELO_BENCH_PROFILE ?? 'auto',
  },
});

const splash = { type: 'splash', id: 'bench-splash', title: 'Добро пожаловать', color: '#1e3a8a' };
const visualizer = (preset) => ({
  type: 'visualizer',
  id: `bench-${preset}`,
  title: preset,
  preset,
  palette: 'violet',
});

// In the operator page: answers the stage's sync request with the program under measurement and
// feeds it a moving spectrum every 50 ms, as the operator's visualizer feed does while music plays.
const OPERATOR_SCRIPT = `
  const bridge = window.__TARVELO_HOST__;
  window.__benchSync = arguments[0];
  bridge.listen('tarvelo://stage-command', ({ payload: message }) => {
    if (message.command === 'tarvelo:syncRequest') bridge.emit('tarvelo://stage-command', window.__benchSync);
  });
  let tick = 0;
  setInterval(() => {
    tick += 1;
    const bins = Array.from({ length: 64 }, (_, i) => Math.round(140 + 100 * Math.sin(i / 5 + tick / 7)));
    bridge.emit('tarvelo://stage-command', {
      command: 'tarvelo:visualizerFrame',
      payload: { bins, trackId: 'bench', title: 'Замер', artist: '', playing: true, path: '', time: tick / 20 },
    });
  }, 50);
  return true;`;

// In the stage page: every animation frame's time, and the time of each animation frame on which
// the visible visualizer canvas was drawn (the frame's own time stamp, seen by every callback of
// that frame), over the span after a warm-up. The bare canvas window draws while its `drawing` is set.
const MEASURE_SCRIPT = `
  const [warmMs, spanMs, done] = arguments;
  window.drawing = true;
  const frames = [];
  const draws = [];
  const proto = CanvasRenderingContext2D.prototype;
  const drawImage = proto.drawImage;
  const requestFrame = window.requestAnimationFrame;
  let frameTime = 0;
  let measuring = false;
  window.requestAnimationFrame = (callback) => requestFrame.call(window, (t) => {
    frameTime = t;
    callback(t);
  });
  proto.drawImage = function (...args) {
    if (measuring && draws.at(-1) !== frameTime && this.canvas.classList.contains('visualizer-canvas') && this.canvas.closest('.stage-layer.visible')) draws.push(frameTime);
    return drawImage.apply(this, args);
  };
  const onFrame = (t) => {
    if (measuring) frames.push(t);
    if (measuring || frames.length === 0) requestAnimationFrame(onFrame);
  };
  setTimeout(() => {
    measuring = true;
    requestAnimationFrame(onFrame);
    setTimeout(() => {
      measuring = false;
      window.drawing = false;
      proto.drawImage = drawImage;
      window.requestAnimationFrame = requestFrame;
      const canvas = document.querySelector('.stage-layer.visible canvas.visualizer-canvas');
      done({ frames, draws, canvas: canvas ? canvas.width + 'x' + canvas.height : '' });
    }, spanMs);
  }, warmMs);`;

const p95 = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)] : Infinity;
};

function figures(times, spanMs) {
  return { rate: (times.length * 1000) / spanMs, p95: p95(times.slice(1).map((t, i) => t - times[i])) };
}

/** How many of the page's frames pass from one draw to the next: 2 at 60 Hz with 20 ms pacing. */
function framesPerDraw(frames, draws) {
  const index = new Map(frames.map((t, i) => [t, i]));
  const seen = draws.filter((t) => index.has(t)).map((t) => index.get(t));
  return p95(seen.slice(1).map((i, k) => i - seen[k]));
}

async function findStage(host, operator) {
  for (const handle of await host.handles()) {
    if (handle === operator) continue;
    await host.switchTo(handle);
    if ((await host.execute('return window.__TARVELO__?.windowKind ?? null').catch(() => null)) === 'stage')
      return handle;
  }
  return null;
}

// Each window is raised before it is measured: an X server without a window manager stacks the
// last mapped window on top, and a covered window draws no frames.
function raise(...search) {
  for (const id of searchWindows(...search)) execFileSync('xdotool', ['windowraise', id]);
}

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const bareProgram = join(build, 'bench', 'tarvelo_bare_canvas');
const bares = [];
const host = await startAfterFirst();
try {
  const operator = await host.currentHandle();
  await host.execute(OPERATOR_SCRIPT, sync([splash], 0));
  await host.invoke('open_stage_window');
  const stage = await waitFor(() => findStage(host, operator), { what: 'the stage page', timeout: 30000 });

  async function show(blocks, index, selector) {
    await host.switchTo(operator);
    await host.execute(
      "window.__benchSync = arguments[0]; window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
      sync(blocks, index),
    );
    await host.switchTo(stage);
    await waitFor(() => host.execute(`return !!document.querySelector('.stage-layer.visible ${selector}')`), {
      what: selector,
      timeout: 30000,
    });
  }
  const measure = async () => {
    raise('--name', '^Tarvelo — Сцена$');
    return host.executeAsync(MEASURE_SCRIPT, WARM_MS, SPAN_MS);
  };
  for (const path of ['composited', 'processor_canvas', 'processor']) {
    const bare = await Host.start({ program: bareProgram, page: null, env: { TARVELO_BARE_RENDER_PATH: path } });
    bares.push({ path, host: bare, pid: programProcess(bare.driver.pid, bareProgram) });
  }
  const bareLimit = async () => {
    const rates = [];
    for (const bare of bares) {
      raise('--pid', String(bare.pid));
      rates.push(figures((await bare.host.executeAsync(MEASURE_SCRIPT, WARM_MS, SPAN_MS)).frames, SPAN_MS).rate);
    }
    return rates;
  };

  await show([splash], 0, '.splash');
  const reference = figures((await measure()).frames, SPAN_MS);
  // The page shares the machine: a busy machine takes frames from the stage, so its load is shown.
  const load = () => `load ${loadavg()[0].toFixed(1)} on ${cpus().length} processors`;
  console.log(`stage window 1920 × 1080 under Xvfb, ${SPAN_MS} ms per case, spectrum every 50 ms; ${load()}`);
  console.log(`splash block: ${reference.rate.toFixed(1)} frames/s, p95 frame interval ${reference.p95.toFixed(1)} ms`);
  const record = readFileSync(renderPathRecord(host.root), 'utf8').replace(/\n/g, ' ');
  console.log(`render path probe: ${record}`);
  console.log(
    `${'preset'.padEnd(11)}${'canvas'.padEnd(11)}${'frames/s'.padStart(9)}${'p95 ms'.padStart(8)}${'× splash'.padStart(10)}${'bare c/pc/p'.padStart(16)}${'× limit'.padStart(9)}${'draws/s'.padStart(9)}${'draw p95'.padStart(10)}${'frames/draw p95'.padStart(17)}`,
  );
  for (const preset of presets) {
    const blocks = [splash, visualizer(preset)];
    const rounds = [];
    for (let round = 0; round < ROUNDS; round += 1) {
      await show(blocks, 0, '.splash');
      const limits = await bareLimit();
      await show(blocks, 1, 'canvas.visualizer-canvas');
      const run = await measure();
      const page = figures(run.frames, SPAN_MS);
      rounds.push({ run, page, drawn: figures(run.draws, SPAN_MS), limits, ofLimit: page.rate / Math.max(...limits) });
    }
    const pick = (key) => median(rounds.map(key));
    const rate = pick((r) => r.page.rate);
    const cells = [
      preset.padEnd(11),
      rounds[0].run.canvas.padEnd(11),
      rate.toFixed(1).padStart(9),
      pick((r) => r.page.p95)
        .toFixed(1)
        .padStart(8),
      `${(rate / reference.rate).toFixed(2).padStart(9)}x`,
      [0, 1, 2]
        .map((i) => pick((r) => r.limits[i]).toFixed(1))
        .join('/')
        .padStart(16),
      `${pick((r) => r.ofLimit)
        .toFixed(2)
        .padStart(8)}x`,
      pick((r) => r.drawn.rate)
        .toFixed(1)
        .padStart(9),
      pick((r) => r.drawn.p95)
        .toFixed(1)
        .padStart(10),
      String(pick((r) => framesPerDraw(r.run.frames, r.run.draws))).padStart(17),
    ];
    console.log(cells.join(''));
  }
  console.log(`medians of ${ROUNDS} rounds; aim: every preset at least 0.9x the bare canvas limit; ${load()}`);
} finally {
  for (const bare of bares) await bare.host.stop();
  await host.stop();
}
