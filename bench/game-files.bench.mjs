// Game file figures from the real program under Xvfb, each against idle in this run:
// - the command round trip from the operator page (median, 99th percentile) while the page reads
//   a 200 MB game file through the game scheme, over and over, against the same calls idle;
// - a 16 MiB range of the game file from the game origin against the same range of the same file
//   from the program's local-file server, the two taking turns (medians of several);
// - the program's resident memory while 16 range requests of 100 MiB each hang unread on the
//   game origin, and after 16 one-byte range requests, against its idle memory: the figure per
//   request shows that a request holds a buffer, never its range.
import { createHmac } from 'node:crypto';
import { closeSync, ftruncateSync, mkdirSync, openSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { Host } from '../tests/e2e/support/host.mjs';
import { machineLoad, median } from './support/figures.mjs';
import { programProcess } from './support/processes.mjs';
import { renderPathMeasured } from './support/render-path.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? new URL('../build', import.meta.url).pathname;
const gameId = 'bench.large-game';
const FILE_BYTES = 200 * 1024 * 1024;
const RANGE_BYTES = 100 * 1024 * 1024;
const REQUESTS = 16;
const SPAN_MS = 2000;
const SPANS = 5;
const PACE_MS = 5;
const MiB = 1024 * 1024;
const COMPARED_RANGE_BYTES = 16 * MiB;
const RANGE_ROUNDS = 7;

const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];
const rss = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Round trips of "is_stage_open", one every `pace` ms, for `ms`; with `url`, the page reads that
// file to its end again and again meanwhile.
const roundTrips = `
  const [ms, pace, url, done] = arguments;
  const times = [];
  let reads = 0;
  const end = performance.now() + ms;
  // Stops in the middle of a read when the time is up: a whole read can outlast the span.
  const readAll = async () => {
    while (url && performance.now() < end) {
      const reader = (await fetch(url)).body.getReader();
      while (!(await reader.read()).done) {
        if (performance.now() >= end) {
          await reader.cancel();
          return;
        }
      }
      reads += 1;
    }
  };
  const reading = readAll();
  (async () => {
    while (performance.now() < end) {
      const start = performance.now();
      await window.__TARVELO_HOST__.invoke('is_stage_open', {});
      times.push(performance.now() - start);
      await new Promise((resolve) => setTimeout(resolve, pace));
    }
    await reading;
    done({ times, reads });
  })().catch((error) => done({ error: String(error) }));`;

// Starts `count` requests for `range` of `url` and leaves each unread after its first bytes.
function hangingRanges(url, range, count) {
  const requests = [];
  const started = Array.from(
    { length: count },
    () =>
      new Promise((resolve, reject) => {
        const req = request(url, { headers: { Range: range } }, (response) => {
          response.once('data', () => {
            response.pause();
            resolve(response.statusCode);
          });
          response.on('end', () => resolve(response.statusCode));
        });
        req.on('error', reject);
        req.end();
        requests.push(req);
      }),
  );
  return { started: Promise.all(started), stop: () => requests.forEach((req) => req.destroy()) };
}

/** Milliseconds to read `range` of `url` to its end, from Node over loopback. */
function timedRange(url, range) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const req = request(url, { headers: { Range: range } }, (response) => {
      if (response.statusCode !== 206) reject(new Error(`${url}: ${response.statusCode}`));
      response.on('data', () => {});
      response.on('end', () => resolve(Number(process.hrtime.bigint() - start) / 1e6));
    });
    req.on('error', reject);
    req.end();
  });
}

const host = await Host.start({ program: join(build, 'tarvelo') });
try {
  await renderPathMeasured(host);
  // A loaded machine takes longer than WebDriver's usual 30 s for a script.
  await host.setTimeouts({ script: 600000 });
  const version = join(host.dataDir, 'games', gameId, '1.0.0');
  mkdirSync(version, { recursive: true });
  const file = openSync(join(version, 'large.bin'), 'w');
  ftruncateSync(file, FILE_BYTES);
  closeSync(file);
  const program = programProcess(host.driver.pid, join(build, 'tarvelo'));
  const { gameBase, gameKey } = await host.execute('return window.__TARVELO_HOST__');
  const gameUrl = `${gameBase}/${createHmac('sha256', gameKey).update(gameId).digest('hex').slice(0, 32)}/${gameId}/large.bin`;

  // Idle and busy spans take turns; each figure is the median over the spans of the span's own.
  const idle = { median: [], p99: [], calls: 0 };
  const busy = { median: [], p99: [], calls: 0, reads: 0 };
  for (let span = 0; span < SPANS; span += 1) {
    for (const [into, url] of [
      [idle, null],
      [busy, `tvpk://localhost/${gameId}/large.bin`],
    ]) {
      const run = await host.executeAsync(roundTrips, SPAN_MS, PACE_MS, url);
      if (run.error) throw new Error(run.error);
      into.median.push(percentile(run.times, 50));
      into.p99.push(percentile(run.times, 99));
      into.calls += run.times.length;
      if (url) into.reads += run.reads;
    }
  }

  const fileUrl = await host.execute(
    'return window.__TARVELO_HOST__.fileUrl(arguments[0])',
    join(version, 'large.bin'),
  );
  const range = `bytes=${FILE_BYTES / 2}-${FILE_BYTES / 2 + COMPARED_RANGE_BYTES - 1}`;
  const fromGame = [];
  const fromFiles = [];
  for (let round = 0; round < RANGE_ROUNDS; round += 1) {
    fromFiles.push(await timedRange(fileUrl, range));
    fromGame.push(await timedRange(gameUrl, range));
  }

  await sleep(1000);
  const idleRss = rss(program);
  const hanging = hangingRanges(gameUrl, `bytes=0-${RANGE_BYTES - 1}`, REQUESTS);
  await hanging.started;
  await sleep(1000);
  const hangingRss = rss(program);
  hanging.stop();
  await sleep(1000);
  const tiny = hangingRanges(gameUrl, 'bytes=0-0', REQUESTS);
  await tiny.started;
  const tinyRss = rss(program);
  tiny.stop();

  const fmt = (v) => v.toFixed(2);
  console.log(
    `round trip idle:              median ${fmt(median(idle.median))} ms, p99 ${fmt(median(idle.p99))} ms (${idle.calls} calls)`,
  );
  console.log(
    `round trip during game fetch: median ${fmt(median(busy.median))} ms, p99 ${fmt(median(busy.p99))} ms (${busy.calls} calls, ${busy.reads} whole reads of ${FILE_BYTES / MiB} MiB)`,
  );
  console.log(
    `round trip ratio, during fetch / idle: median ${fmt(median(busy.median) / median(idle.median))}, p99 ${fmt(median(busy.p99) / median(idle.p99))} (${SPANS} spans each, taking turns)`,
  );
  console.log(
    `${COMPARED_RANGE_BYTES / MiB} MiB range, local-file server (reference): median ${fmt(median(fromFiles))} ms`,
  );
  console.log(
    `${COMPARED_RANGE_BYTES / MiB} MiB range, game origin: median ${fmt(median(fromGame))} ms; ratio ${fmt(median(fromGame) / median(fromFiles))}x (${RANGE_ROUNDS} rounds taking turns)`,
  );
  console.log(`memory idle: ${fmt(idleRss / MiB)} MiB`);
  console.log(
    `memory with ${REQUESTS} unread ${RANGE_BYTES / MiB} MiB ranges: ${fmt(hangingRss / MiB)} MiB, ${fmt((hangingRss - idleRss) / REQUESTS / MiB)} MiB per request, ratio to idle ${fmt(hangingRss / idleRss)}`,
  );
  console.log(
    `memory after ${REQUESTS} one-byte ranges: ${fmt(tinyRss / MiB)} MiB, ratio to idle ${fmt(tinyRss / idleRss)}`,
  );
  console.log(machineLoad());
} finally {
  await host.stop();
}
