// Game file figures from the real program under Xvfb, each against idle in this run:
// - the command round trip from the operator page (median, 99th percentile) while the page reads
//   a 200 MB game file through the game scheme, over and over, against the same calls idle;
// - the program's resident memory while 16 range requests of 100 MiB each hang unread on the
//   game origin, and after 16 one-byte range requests, against its idle memory: the figure per
//   request shows that a request holds a buffer, never its range.
import { createHmac } from 'node:crypto';
import { closeSync, ftruncateSync, mkdirSync, openSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { Host } from '../tests/e2e/support/host.mjs';
import { programProcess } from './support/processes.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? new URL('../build', import.meta.url).pathname;
const gameId = 'bench.large-game';
const FILE_BYTES = 200 * 1024 * 1024;
const RANGE_BYTES = 100 * 1024 * 1024;
const REQUESTS = 16;
const IDLE_MS = 3000;
const PACE_MS = 5;
const MiB = 1024 * 1024;

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];
const rss = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) * 1024;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Round trips of "is_stage_open", one every `pace` ms, for `ms`; with `url`, the page reads that
// file to its end again and again meanwhile.
const roundTrips = `
  const [ms, pace, url, done] = arguments;
  const times = [];
  let reads = 0;
  const end = performance.now() + ms;
  const readAll = async () => {
    while (url && performance.now() < end) {
      const reader = (await fetch(url)).body.getReader();
      while (!(await reader.read()).done) {}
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
  const started = Array.from({ length: count }, () => new Promise((resolve, reject) => {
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
  }));
  return { started: Promise.all(started), stop: () => requests.forEach((req) => req.destroy()) };
}

const host = await Host.start({ program: join(build, 'tarvelo') });
try {
  const version = join(host.dataDir, 'games', gameId, '1.0.0');
  mkdirSync(version, { recursive: true });
  const file = openSync(join(version, 'large.bin'), 'w');
  ftruncateSync(file, FILE_BYTES);
  closeSync(file);
  const program = programProcess(host.driver.pid, join(build, 'tarvelo'));
  const { gameBase, gameKey } = await host.execute('return window.__TARVELO_HOST__');
  const gameUrl = `${gameBase}/${createHmac('sha256', gameKey).update(gameId).digest('hex').slice(0, 32)}/${gameId}/large.bin`;

  const idle = await host.executeAsync(roundTrips, IDLE_MS, PACE_MS, null);
  const busy = await host.executeAsync(roundTrips, IDLE_MS * 2, PACE_MS, `tvpk://localhost/${gameId}/large.bin`);
  if (idle.error || busy.error) throw new Error(idle.error ?? busy.error);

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
  console.log(`round trip idle:              median ${fmt(percentile(idle.times, 50))} ms, p99 ${fmt(percentile(idle.times, 99))} ms (${idle.times.length} calls)`);
  console.log(`round trip during game fetch: median ${fmt(percentile(busy.times, 50))} ms, p99 ${fmt(percentile(busy.times, 99))} ms (${busy.times.length} calls, ${busy.reads} whole reads of ${FILE_BYTES / MiB} MiB)`);
  console.log(`round trip ratio, during fetch / idle: median ${fmt(percentile(busy.times, 50) / percentile(idle.times, 50))}, p99 ${fmt(percentile(busy.times, 99) / percentile(idle.times, 99))}`);
  console.log(`memory idle: ${fmt(idleRss / MiB)} MiB`);
  console.log(`memory with ${REQUESTS} unread ${RANGE_BYTES / MiB} MiB ranges: ${fmt(hangingRss / MiB)} MiB, ${fmt((hangingRss - idleRss) / REQUESTS / MiB)} MiB per request, ratio to idle ${fmt(hangingRss / idleRss)}`);
  console.log(`memory after ${REQUESTS} one-byte ranges: ${fmt(tinyRss / MiB)} MiB, ratio to idle ${fmt(tinyRss / idleRss)}`);
} finally {
  await host.stop();
}
