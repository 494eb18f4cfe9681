// Time from an operator step (the sidebar's "next" or "previous" button) to the stage page having
// applied the "tarvelo:stepChanged" that follows it, against a bare event round trip between the
// same two pages, both measured in this run in the real program (median and 99th percentile).
// The stage echoes each back once its own handler has run, so both figures are round trips
// timed on the operator's clock alone.
import { Host, waitFor } from '../tests/e2e/support/host.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const ROUNDS = Number(process.env.TARVELO_BENCH_ROUNDS ?? 150);
const BLOCKS = 10;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}

const program = {
  id: 'show-bench',
  title: 'Замер',
  version: 1,
  defaults: { transitionDurationMs: 0 },
  blocks: Array.from({ length: BLOCKS }, (_, n) => ({ type: 'splash', id: `b${n}`, title: `Блок ${n + 1}`, color: '#123' })),
};

// Runs after the stage page's own listener, which registered when the page mounted.
const stageEcho = `
  const host = window.__TARVELO_HOST__;
  host.listen('tarvelo://stage-command', (message) => {
    const command = message.payload && message.payload.command;
    if (command === 'tarvelo:stepChanged') host.emit('tarvelo://stage-command', { command: 'bench:applied' });
    else if (command === 'bench:ping') host.emit('tarvelo://stage-command', { command: 'bench:pong' });
  });
  return true;`;

const measure = `
  const [rounds, blocks, done] = arguments;
  const host = window.__TARVELO_HOST__;
  let settle = null;
  host.listen('tarvelo://stage-command', (message) => {
    const command = message.payload && message.payload.command;
    if ((command === 'bench:applied' || command === 'bench:pong') && settle) {
      const answer = settle;
      settle = null;
      answer(performance.now());
    }
  });
  const echo = () => new Promise((resolve, reject) => {
    settle = resolve;
    setTimeout(() => reject(new Error('no echo within 5 s')), 5000);
  });
  const pause = () => new Promise((resolve) => setTimeout(resolve, 15));
  const next = document.querySelector('[aria-label="Следующий блок"]');
  const previous = document.querySelector('[aria-label="Предыдущий блок"]');
  (async () => {
    const step = [];
    const bare = [];
    let at = 0;
    let forward = true;
    for (let round = 0; round < rounds; round++) {
      let heard = echo();
      let start = performance.now();
      host.emit('tarvelo://stage-command', { command: 'bench:ping' });
      bare.push((await heard) - start);
      await pause();
      if (at === blocks - 1) forward = false;
      if (at === 0) forward = true;
      heard = echo();
      start = performance.now();
      (forward ? next : previous).click();
      step.push((await heard) - start);
      at += forward ? 1 : -1;
      await pause();
    }
    done({ step, bare });
  })().catch((error) => done({ error: String(error) }));`;

const host = await Host.start({ program: `${build}/tarvelo` });
try {
  const ready = () => host.execute('return !!document.querySelector(\'[data-ready="true"]\')');
  await waitFor(ready, { what: 'the console' });
  await host.execute('localStorage.setItem("tarvelo:program", arguments[0]); location.reload(); return true;', JSON.stringify(program));
  await waitFor(ready, { what: 'the console with the program', timeout: 30000 });
  const operator = await host.currentHandle();
  await host.execute('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  const status = () => host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage', timeout: 30000 });
  const stage = (await host.handles()).find((handle) => handle !== operator);
  await host.switchTo(stage);
  await host.execute(stageEcho);
  await host.switchTo(operator);
  await host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
  await waitFor(async () => (await host.execute('return document.querySelector(\'[data-testid="phase-badge"]\').textContent.trim()')) === 'LIVE', {
    what: 'the show running',
  });
  const result = await host.executeAsync(measure, ROUNDS, BLOCKS);
  if (result.error) throw new Error(result.error);
  const stepMedian = percentile(result.step, 50);
  const bareMedian = percentile(result.bare, 50);
  console.log(`bare event round trip, operator → stage → operator: median ${bareMedian.toFixed(2)} ms, p99 ${percentile(result.bare, 99).toFixed(2)} ms`);
  console.log(`operator step → stage applied "tarvelo:stepChanged" → operator: median ${stepMedian.toFixed(2)} ms, p99 ${percentile(result.step, 99).toFixed(2)} ms`);
  console.log(`step ratio to the bare round trip: ${(stepMedian / bareMedian).toFixed(2)}x`);
  console.log(`step cost beyond the bare round trip: median ${(stepMedian - bareMedian).toFixed(2)} ms (aim: at most 16.7 ms)`);
} finally {
  await host.stop();
}
