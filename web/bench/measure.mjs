// Timing shared by the page benchmarks that run in Node.
import { performance } from 'node:perf_hooks';

/** Median milliseconds per call over `rounds` rounds, each round long enough to time. */
export async function measure(run, rounds = 15) {
  let calls = 1;
  for (;;) {
    const start = performance.now();
    for (let i = 0; i < calls; i += 1) await run();
    if (performance.now() - start > 20) break;
    calls *= 2;
  }
  const samples = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = performance.now();
    for (let i = 0; i < calls; i += 1) await run();
    samples.push((performance.now() - start) / calls);
  }
  samples.sort((a, b) => a - b);
  return samples[Math.floor(samples.length / 2)];
}
