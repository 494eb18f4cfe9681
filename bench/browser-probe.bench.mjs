// Browser probe figures from the real program under Xvfb:
// - the probe's round trip (median, 99th percentile) against an empty script's round trip, both
//   asked through WebDriver in this run;
// - the program's CPU time per second while the page mirrors the scroll position every 180 ms
//   (probe, then scroll setting), against the same loop with an empty script in the browser page.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { Host } from '../tests/e2e/support/host.mjs';
import { programProcess } from './support/processes.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? new URL('../build', import.meta.url).pathname;
const rounds = 300;
const loopSeconds = 10;

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

// CPU seconds of the program itself.
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

async function timed(run) {
  const times = [];
  for (let i = 0; i < rounds; i += 1) {
    const start = process.hrtime.bigint();
    await run();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return { median: quantile(times, 0.5), p99: quantile(times, 0.99) };
}

const server = createServer((request, response) => {
  response.writeHead(200, { 'content-type': 'text/html' });
  response.end('<!doctype html><body style="margin:0"><div style="height:8000px">tall</div></body>');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const host = await Host.start({ program: join(build, 'tarvelo') });
try {
  const program = programProcess(host.driver.pid, join(build, 'tarvelo'));
  const stage = (await host.invoke('open_stage_window')).error ? 'operator' : 'stage';
  await host.invoke('browser_open', { parent: 'operator', url, x: 0, y: 40, width: 800, height: 600 });
  if (stage === 'stage') await host.invoke('browser_open', { parent: 'stage', url, x: 0, y: 0, width: 1, height: 1 });
  while (!(await host.invoke('browser_probe', { parent: 'operator' })).value?.debug.includes('my=')) {}

  const empty = await timed(() => host.execute('return 0'));
  const probe = await timed(() => host.invoke('browser_probe', { parent: 'operator' }));

  // The page's own loop, as the operator page's mirror runs it; `work` is one tick.
  const cpuPerSecond = async (work) => {
    await host.execute(`
      window.__benchTick = 0;
      window.__benchTimer = setInterval(async () => {
        const host = window.__TARVELO_HOST__;
        window.__benchTick += 1;
        ${work}
      }, 180);`);
    const before = cpuSeconds(program);
    await new Promise((resolve) => setTimeout(resolve, loopSeconds * 1000));
    const used = cpuSeconds(program) - before;
    await host.execute('clearInterval(window.__benchTimer)');
    return used / loopSeconds;
  };
  const mirror = await cpuPerSecond(`
        const answer = await host.invoke('browser_probe', { parent: 'operator' });
        const ry = (window.__benchTick % 50) / 50;
        await host.invoke('browser_scroll_set', { parent: 'operator', rx: 0, ry });
        if (answer) await host.invoke('browser_scroll_set', { parent: '${stage}', rx: answer.rx, ry: answer.ry });`);
  const reference = await cpuPerSecond(`await host.invoke('browser_action', { parent: 'operator', action: 'stop' });`);

  const ms = (value) => `${value.toFixed(2)} ms`;
  console.log(`empty script round trip (reference): median ${ms(empty.median)}, p99 ${ms(empty.p99)}`);
  console.log(`probe round trip: median ${ms(probe.median)}, p99 ${ms(probe.p99)}`);
  console.log(`probe / reference: median ${(probe.median / empty.median).toFixed(2)}x, p99 ${(probe.p99 / empty.p99).toFixed(2)}x`);
  console.log(`host CPU per second, 180 ms mirror onto ${stage}: ${(mirror * 1000).toFixed(1)} ms/s`);
  console.log(`host CPU per second, 180 ms empty script (reference): ${(reference * 1000).toFixed(1)} ms/s`);
  console.log(`mirror / reference: ${(mirror / reference).toFixed(2)}x`);
} finally {
  await host.stop();
  server.close();
}
