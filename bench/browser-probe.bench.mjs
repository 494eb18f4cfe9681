// Browser probe figures from the real program under Xvfb:
// - the probe's round trip (median, 99th percentile) against an empty script's round trip, both
//   asked through WebDriver in this run;
// - the whole program's CPU time per second (the host and its web processes) while the page
//   mirrors the scroll position every 180 ms (probe, then scroll setting), against the same loop
//   with an empty command, the two taking turns span by span; medians of the spans.
import { createServer } from 'node:http';
import { join } from 'node:path';
import { Host } from '../tests/e2e/support/host.mjs';
import { machineLoad, median, percentile } from './support/figures.mjs';
import { programProcess, treeCpuSeconds } from './support/processes.mjs';
import { renderPathMeasured } from './support/render-path.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? new URL('../build', import.meta.url).pathname;
const rounds = 300;
const spans = Number(process.env.TARVELO_BENCH_RUNS ?? 5);
const spanSeconds = 4;

/** Round trips of `run` and of `reference`, taking turns call by call. */
async function timedPair(run, reference) {
  const times = { run: [], reference: [] };
  const time = async (fn, into) => {
    const start = process.hrtime.bigint();
    await fn();
    into.push(Number(process.hrtime.bigint() - start) / 1e6);
  };
  for (let i = 0; i < rounds; i += 1) {
    await time(reference, times.reference);
    await time(run, times.run);
  }
  const figures = (values) => ({ median: median(values), p99: percentile(values, 99) });
  return { probe: figures(times.run), empty: figures(times.reference) };
}

const server = createServer((request, response) => {
  response.writeHead(200, { 'content-type': 'text/html' });
  response.end('<!doctype html><body style="margin:0"><div style="height:8000px">tall</div></body>');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const host = await Host.start({ program: join(build, 'tarvelo') });
try {
  await renderPathMeasured(host);
  const program = programProcess(host.driver.pid, join(build, 'tarvelo'));
  const stage = (await host.invoke('open_stage_window')).error ? 'operator' : 'stage';
  await host.invoke('browser_open', { parent: 'operator', url, x: 0, y: 40, width: 800, height: 600 });
  if (stage === 'stage') await host.invoke('browser_open', { parent: 'stage', url, x: 0, y: 0, width: 1, height: 1 });
  while (!(await host.invoke('browser_probe', { parent: 'operator' })).value?.debug.includes('my=')) {
    // Each probe is a round trip to the page: ask again until the page has loaded and reports itself.
  }

  const { probe, empty } = await timedPair(
    () => host.invoke('browser_probe', { parent: 'operator' }),
    () => host.execute('return 0'),
  );

  // The page's own loop, as the operator page's mirror runs it; `work` is one tick.
  const cpuPerSecond = async (work) => {
    await host.execute(`
      window.__benchTick = 0;
      window.__benchTimer = setInterval(async () => {
        const host = window.__TARVELO_HOST__;
        window.__benchTick += 1;
        ${work}
      }, 180);`);
    const before = treeCpuSeconds(program);
    await new Promise((resolve) => setTimeout(resolve, spanSeconds * 1000));
    const used = treeCpuSeconds(program) - before;
    await host.execute('clearInterval(window.__benchTimer)');
    return used / spanSeconds;
  };
  const mirrorWork = `
        const answer = await host.invoke('browser_probe', { parent: 'operator' });
        const ry = (window.__benchTick % 50) / 50;
        await host.invoke('browser_scroll_set', { parent: 'operator', rx: 0, ry });
        if (answer) await host.invoke('browser_scroll_set', { parent: '${stage}', rx: answer.rx, ry: answer.ry });`;
  const referenceWork = `await host.invoke('browser_action', { parent: 'operator', action: 'stop' });`;
  const mirrors = [];
  const references = [];
  for (let span = 0; span < spans; span += 1) {
    references.push(await cpuPerSecond(referenceWork));
    mirrors.push(await cpuPerSecond(mirrorWork));
  }
  const mirror = median(mirrors);
  const reference = median(references);

  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`empty script round trip (reference): median ${ms(empty.median)}, p99 ${ms(empty.p99)}`);
  console.log(`probe round trip: median ${ms(probe.median)}, p99 ${ms(probe.p99)}`);
  console.log(
    `probe / reference: median ${(probe.median / empty.median).toFixed(2)}x, p99 ${(probe.p99 / empty.p99).toFixed(2)}x`,
  );
  console.log(
    `program CPU per second (host and web processes), 180 ms mirror onto ${stage}: median ${(mirror * 1000).toFixed(1)} ms/s`,
  );
  console.log(`program CPU per second, 180 ms empty command (reference): median ${(reference * 1000).toFixed(1)} ms/s`);
  console.log(
    `mirror / reference: ${(mirror / reference).toFixed(2)}x over ${spans} interleaved spans of ${spanSeconds} s; ${machineLoad()}`,
  );
} finally {
  await host.stop();
  server.close();
}
