// What a live show costs while nothing on it moves: the whole program's CPU (the host and its web
// processes) with a still block live against the same console not live, spans taking turns; and
// the console at rest (stage closed, not live) against a bare WebKitGTK window of the same size
// showing a picture of that console, on the render path the program took, both measured over the
// same spans. Medians of the spans.
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';
import { openStage, startConsoleWith } from './support/console.mjs';
import { machineLoad, median } from './support/figures.mjs';
import { programProcess, treeRunSecondsOver } from './support/processes.mjs';
import { chosenRenderPath } from './support/render-path.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const spans = Math.max(5, Number(process.env.TARVELO_BENCH_RUNS ?? 5));
// A whole number of the pulse's beats: a span of 5 s held three changes of the marks or four.
const SPAN_SECONDS = Number(process.env.TARVELO_BENCH_SPAN_S ?? 6);
// A console at rest uses a few milliseconds of CPU in a span of the live comparison, so that one
// late timer or collection moves its figure by half: its spans are longer.
const REST_SPAN_SECONDS = 3 * SPAN_SECONDS;
// Lets the work of a change of state (the step, the layer's fade) end before a span starts.
const SETTLE_MS = 1500;
// The console's pulse beat (web/operator/shell/use-pulse.ts).
const PULSE_HALF_MS = 1500;

const program = {
  id: 'show-bench',
  title: 'Замер',
  version: 1,
  blocks: [{ type: 'splash', id: 'still', title: 'Добро пожаловать', color: '#1e3a8a' }],
};

// Threads that ended within a span: what they ran after their last reading is not counted.
let endedThreads = 0;

/** CPU seconds per second of each process tree over one span. */
async function cpuOver(roots, seconds = SPAN_SECONDS) {
  const spent = await treeRunSecondsOver(roots, seconds * 1000);
  return spent.map(({ seconds: ran, ended }) => {
    endedThreads += ended;
    return ran / seconds;
  });
}

const binary = join(build, 'tarvelo');
const host = await startConsoleWith(binary, program);
let bare = null;
try {
  const app = programProcess(host.driver.pid, binary);
  const badge = () => host.execute('return document.querySelector(\'[data-testid="phase-badge"]\').textContent.trim()');
  const primary = () =>
    host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');

  // The console at rest beside a bare window showing its picture.
  const picture = await host.request('GET', host.s('/screenshot'));
  bare = await Host.start({
    program: join(build, 'bench', 'tarvelo_bare_webview'),
    page: null,
    env: { TARVELO_BARE_RENDER_PATH: chosenRenderPath(host.root) },
  });
  await bare.execute(
    `document.body.style.margin = '0';
     document.body.innerHTML = '<img alt="" style="display:block" src="data:image/png;base64,' + arguments[0] + '">';
     return true;`,
    picture,
  );
  const bareApp = programProcess(bare.driver.pid, join(build, 'bench', 'tarvelo_bare_webview'));
  await sleep(SETTLE_MS);
  const rest = [];
  const window = [];
  for (let span = 0; span < spans; span += 1) {
    const [ours, theirs] = await cpuOver([app, bareApp], REST_SPAN_SECONDS);
    rest.push(ours);
    window.push(theirs);
  }

  // What the engine itself pays for a mark that changes at the console's beat: the bare window
  // blinks a dot at that beat while the console is live, measured over the same spans.
  await bare.execute(
    `const dot = document.createElement('div');
     dot.style.cssText = 'position:fixed;left:600px;top:20px;width:8px;height:8px;border-radius:50%;background:red';
     document.body.append(dot);
     setInterval(() => (dot.style.opacity = dot.style.opacity === '0.35' ? '1' : '0.35'), arguments[0]);
     return true;`,
    PULSE_HALF_MS,
  );

  // The stage open, a still block live against the same console not live.
  await openStage(host);
  const live = [];
  const notLive = [];
  const blinking = [];
  for (let span = 0; span < spans; span += 1) {
    await sleep(SETTLE_MS);
    notLive.push((await cpuOver([app]))[0]);
    await primary();
    await waitFor(async () => (await badge()) === 'LIVE', { what: 'the show live' });
    await sleep(SETTLE_MS);
    const [ours, theirs] = await cpuOver([app, bareApp]);
    live.push(ours);
    blinking.push(theirs);
    await primary();
    await waitFor(async () => (await badge()) !== 'LIVE', { what: 'the show stopped' });
  }

  const percent = (values) => `${(median(values) * 100).toFixed(2)} %`;
  console.log(`whole program CPU, medians of ${spans} spans of ${SPAN_SECONDS} s taking turns`);
  console.log(`still block live: ${percent(live)}; same console not live: ${percent(notLive)}`);
  console.log(`live at rest: ${(median(live) / median(notLive)).toFixed(2)}x not live (aim: at most 1.5x)`);
  console.log(`bare window blinking a dot at the same beat (${PULSE_HALF_MS} ms each way): ${percent(blinking)}`);
  console.log(
    `console at rest: ${percent(rest)}; bare window with its picture: ${percent(window)} (spans of ${REST_SPAN_SECONDS} s)`,
  );
  console.log(
    `console at rest: ${(median(rest) / median(window)).toFixed(2)}x the bare window (aim: at most 3x); ${machineLoad()}`,
  );
  console.log(
    `threads that ended within a span (read every 100 ms, so at most their last 100 ms is lost): ${endedThreads}`,
  );
} finally {
  await bare?.stop();
  await host.stop();
}
