// One program change in the real console at 500 blocks: the operator renames the program in the
// open builder, and the console copies, stores and saves the program, re-renders the builder's 500
// rows and sends the program to the open stage. Timed in the page from the key press until the
// change is stored, rendered and sent, against one structuredClone of the same
// program, the two taking turns in this run (medians). Each clone, like each change, runs alone
// after a frame of its own: the clone is timed as the change is, not warmed by a row of others.
import { waitFor } from '../tests/e2e/support/host.mjs';
import { openStage, startConsoleWith } from './support/console.mjs';
import { machineLoad, median } from './support/figures.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const ROUNDS = Math.max(5, Number(process.env.TARVELO_BENCH_ROUNDS ?? 15));
const BLOCKS = 500;

function block(n) {
  const id = `blk-1700000000${String(n).padStart(3, '0')}-a1b2c3`;
  const title = `Блок номер ${n}`;
  switch (n % 4) {
    case 0:
      return { type: 'splash', id, title, color: '#1e3a8a' };
    case 1:
      return { type: 'pause', id, label: title };
    case 2:
      return { type: 'chat', id, title, chatSessionId: n, publicCode: `C${n}` };
    default:
      return {
        type: 'visualizer',
        id,
        title,
        preset: 'bars',
        palette: 'violet',
        sensitivity: 1,
        smoothing: 0.72,
        glow: 0.65,
        randomize: false,
      };
  }
}
const program = {
  id: 'show-1700000000000',
  title: 'Большая программа',
  version: 1,
  defaults: { transitionDurationMs: 500 },
  blocks: Array.from({ length: BLOCKS }, (_, n) => block(n)),
};

// The change runs in the key press's own task and the promise jobs that follow it (the store's
// save settles at once, Vue renders in a promise job): the clock stops when those jobs have run,
// after a chain of promise jobs far longer than the change's own. Not at the next task: reaching it
// takes WebKit about 2 ms even after an empty change (a message port's hop), which is not the
// change's work. The typed title's own render is let settle before the clock starts. Each round
// checks that the change was done: stored and logged.
const measure = `
  const [rounds, done] = arguments;
  // A row of clones, each warmed by the one before: shown beside the reference, not used for it.
  const WARM_CLONES = 20;
  // Each change and each clone is timed alone, the change after its own typing; a round's figure
  // is the mean of several, as whole milliseconds are too coarse for one.
  const CHANGES = 5;
  const JOBS = 200;
  const program = JSON.parse(localStorage.getItem('tarvelo:program'));
  const input = document.querySelector('[data-testid="program-title"]');
  // The operator's log, as its store holds it: the panel stays closed as on a console just opened.
  const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
  const logText = () => pinia._s.get('log').text;
  const jobsRun = async () => {
    for (let i = 0; i < JOBS; i += 1) await null;
    return performance.now();
  };
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  (async () => {
    const clone = [];
    const warmClone = [];
    const change = [];
    const empty = [];
    for (let round = 0; round < rounds; round += 1) {
      await nextFrame();
      let start = performance.now();
      for (let i = 0; i < WARM_CLONES; i += 1) structuredClone(program);
      warmClone.push((performance.now() - start) / WARM_CLONES);
      await nextFrame();
      start = performance.now();
      empty.push((await jobsRun()) - start);
      let spent = 0;
      let cloned = 0;
      for (let n = 0; n < CHANGES; n += 1) {
        await nextFrame();
        start = performance.now();
        structuredClone(program);
        cloned += performance.now() - start;
        await nextFrame();
        const title = 'Замер ' + round + '.' + n;
        input.value = title;
        input.dispatchEvent(new Event('input'));
        await jobsRun();
        start = performance.now();
        input.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter' }));
        spent += (await jobsRun()) - start;
        if (JSON.parse(localStorage.getItem('tarvelo:program')).title !== title) throw new Error('the change was not stored within its jobs');
        if (!logText().endsWith('«' + title + '»')) throw new Error('the change was not logged within its jobs');
      }
      change.push(spent / CHANGES);
      clone.push(cloned / CHANGES);
    }
    done({ clone, warmClone, change, empty, rows: document.querySelectorAll('[data-testid="builder-row"]').length });
  })().catch((error) => done({ error: String(error) }));`;

const host = await startConsoleWith(`${build}/tarvelo`, program);
try {
  await openStage(host);
  await host.execute('document.querySelector(\'[data-testid="open-builder"]\').click(); return true;');
  const rows = () => host.execute('return document.querySelectorAll(\'[data-testid="builder-row"]\').length');
  await waitFor(async () => (await rows()) === BLOCKS, { what: 'the builder with every row', timeout: 30000 });
  await host.setTimeouts({ script: 600000 });
  const result = await host.executeAsync(measure, ROUNDS);
  if (result.error) throw new Error(result.error);
  const clone = median(result.clone);
  const change = median(result.change);
  console.log(`${BLOCKS}-block program, builder open with ${result.rows} rows, stage open`);
  console.log(`structuredClone of the program, each alone after a frame (reference): median ${clone.toFixed(2)} ms`);
  console.log(`the same clone warm, the mean of 20 in a row: median ${median(result.warmClone).toFixed(2)} ms`);
  console.log(`program change (rename: copy, store, save, re-render, send): median ${change.toFixed(2)} ms`);
  console.log(`the clock's own chain of promise jobs, nothing changed: median ${median(result.empty).toFixed(2)} ms`);
  console.log(`program change against the warm clone: ${(change / median(result.warmClone)).toFixed(2)}x`);
  console.log(
    `program change: ${(change / clone).toFixed(2)}x one structuredClone (aim: at most 3x); ${ROUNDS} rounds taking turns; ${machineLoad()}`,
  );
} finally {
  await host.stop();
}
