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

/**
 * Median milliseconds per call of each named case, the cases taking turns round by round, so that
 * a reference among them sees the same machine as the rest on a shared, busy machine.
 */
export async function measureInterleaved(cases, rounds = 15) {
  const names = Object.keys(cases);
  const calls = {};
  for (const name of names) {
    calls[name] = 1;
    for (;;) {
      const start = performance.now();
      for (let i = 0; i < calls[name]; i += 1) await cases[name]();
      if (performance.now() - start > 20) break;
      calls[name] *= 2;
    }
  }
  const samples = Object.fromEntries(names.map((name) => [name, []]));
  for (let round = 0; round < rounds; round += 1) {
    for (const name of names) {
      const start = performance.now();
      for (let i = 0; i < calls[name]; i += 1) await cases[name]();
      samples[name].push((performance.now() - start) / calls[name]);
    }
  }
  return Object.fromEntries(
    names.map((name) => {
      const sorted = samples[name].sort((a, b) => a - b);
      return [name, sorted[Math.floor(sorted.length / 2)]];
    }),
  );
}
