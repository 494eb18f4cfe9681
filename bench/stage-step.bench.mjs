// Time from an operator step (the sidebar's "next" or "previous" button) until the stage has
// painted the new block: its layer is the visible one with the block's title, and the frame after
// that has begun. Against a bare event round trip between the same two pages, the two taken by
// turns in this run in the real program (median and 99th percentile). The stage echoes each back,
// so both figures are round trips timed on the operator's clock alone. Beside them, the part of the
// step that no work in the pages shortens: the stage's wait from its layer shown to its next frame.
// Each round starts once the stage has finished the last block's entrance, as steps at an
// operator's pace do: back to back, a step would land in the frames of the entrance before it.
import { waitFor } from '../tests/e2e/support/host.mjs';
import { openStage, startConsoleWith } from './support/console.mjs';
import { machineLoad, percentile } from './support/figures.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const ROUNDS = Number(process.env.TARVELO_BENCH_ROUNDS ?? 150);
const BLOCKS = 10;
// A placed block counts as ready this long after it is placed (web/stage/use-stage-layers.ts); the
// step waits for it before the stage shows the block. The program's fade is 0.
const READY_DELAY_MS = 50;
const title = (n) => `Блок ${n + 1}`;

const program = {
  id: 'show-bench',
  title: 'Замер',
  version: 1,
  defaults: { transitionDurationMs: 0 },
  blocks: Array.from({ length: BLOCKS }, (_, n) => ({ type: 'splash', id: `b${n}`, title: title(n), color: '#123' })),
};

// In the stage page: on "tarvelo:stepChanged", watches the page until the visible layer shows the
// block's title, waits for the next animation frame (the one that paints it) and echoes the index
// with how long that wait for the frame took on the stage's clock. Then it says when the stage is
// still again: every animation that ends has ended.
const stageEcho = `
  const host = window.__TARVELO_HOST__;
  const titles = arguments[0];
  let waiting = null;
  const shown = () => document.querySelector('.stage-layer.visible h1')?.textContent === titles[waiting];
  const check = () => {
    if (waiting === null || !shown()) return;
    const index = waiting;
    waiting = null;
    const shownAt = performance.now();
    requestAnimationFrame(() => {
      const frameWait = performance.now() - shownAt;
      host.emit('tarvelo://stage-command', { command: 'bench:painted', payload: { index, frameWait } });
      const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
      void Promise.allSettled(ending.map((a) => a.finished)).then(() =>
        host.emit('tarvelo://stage-command', { command: 'bench:still', payload: { index } }),
      );
    });
  };
  new MutationObserver(check).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  host.listen('tarvelo://stage-command', (message) => {
    const command = message.payload && message.payload.command;
    if (command === 'tarvelo:stepChanged') {
      waiting = message.payload.payload.index;
      check();
    } else if (command === 'bench:ping') host.emit('tarvelo://stage-command', { command: 'bench:pong', payload: message.payload.payload });
  });
  return true;`;

const measure = `
  const [rounds, blocks, done] = arguments;
  const host = window.__TARVELO_HOST__;
  let expected = null;
  host.listen('tarvelo://stage-command', (message) => {
    const { command, payload } = message.payload ?? {};
    if (expected && command === expected.command && payload?.index === expected.index) {
      const answer = expected;
      expected = null;
      answer.resolve({ at: performance.now(), frameWait: payload.frameWait });
    }
  });
  const echo = (command, index) => new Promise((resolve, reject) => {
    expected = { command, index, resolve };
    setTimeout(() => reject(new Error('no ' + command + ' of ' + index + ' within 10 s')), 10000);
  });
  // Lets the last frame's work settle before the next case.
  const settle = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const next = document.querySelector('[aria-label="Следующий блок"]');
  const previous = document.querySelector('[aria-label="Предыдущий блок"]');
  (async () => {
    const step = [];
    const bare = [];
    const frameWait = [];
    let at = 0;
    let forward = true;
    for (let round = 0; round < rounds; round++) {
      let heard = echo('bench:pong', -1 - round);
      let start = performance.now();
      host.emit('tarvelo://stage-command', { command: 'bench:ping', payload: { index: -1 - round } });
      bare.push((await heard).at - start);
      await settle();
      if (at === blocks - 1) forward = false;
      if (at === 0) forward = true;
      at += forward ? 1 : -1;
      heard = echo('bench:painted', at);
      start = performance.now();
      (forward ? next : previous).click();
      const painted = await heard;
      const still = echo('bench:still', at);
      step.push(painted.at - start);
      frameWait.push(painted.frameWait);
      await still;
      await settle();
    }
    done({ step, bare, frameWait });
  })().catch((error) => done({ error: String(error) }));`;

const host = await startConsoleWith(`${build}/tarvelo`, program);
try {
  const operator = await host.currentHandle();
  await openStage(host);
  const stage = (await host.handles()).find((handle) => handle !== operator);
  await host.switchTo(stage);
  await host.execute(
    stageEcho,
    program.blocks.map((block) => block.title),
  );
  await host.switchTo(operator);
  await host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
  await waitFor(
    async () =>
      (await host.execute('return document.querySelector(\'[data-testid="phase-badge"]\').textContent.trim()')) ===
      'LIVE',
    {
      what: 'the show running',
    },
  );
  // The rounds take far longer than WebDriver's usual 30 s for a script on a loaded machine.
  await host.setTimeouts({ script: 3600000 });
  const result = await host.executeAsync(measure, ROUNDS, BLOCKS);
  if (result.error) throw new Error(result.error);
  const ms = (values, p) => percentile(values, p).toFixed(1);
  console.log(
    `bare event round trip, operator → stage → operator: median ${ms(result.bare, 50)} ms, p99 ${ms(result.bare, 99)} ms`,
  );
  console.log(
    `operator step → stage painted the block → operator: median ${ms(result.step, 50)} ms, p99 ${ms(result.step, 99)} ms`,
  );
  const beyond = (p) => percentile(result.step, p) - percentile(result.bare, p);
  console.log(`step beyond the bare round trip: median ${beyond(50).toFixed(1)} ms, p99 ${beyond(99).toFixed(1)} ms`);
  console.log(
    `step beyond the round trip and the stage's ${READY_DELAY_MS} ms wait for a placed block: median ${(beyond(50) - READY_DELAY_MS).toFixed(1)} ms, p99 ${(beyond(99) - READY_DELAY_MS).toFixed(1)} ms (aim: p99 at most 16.7 ms)`,
  );
  console.log(
    `of the step, the stage's wait from the block's layer shown to its next frame: median ${ms(result.frameWait, 50)} ms, p99 ${ms(result.frameWait, 99)} ms`,
  );
  console.log(`${ROUNDS} rounds each, taking turns; ${machineLoad()}`);
} finally {
  await host.stop();
}
