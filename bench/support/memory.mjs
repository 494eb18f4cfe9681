// Memory of a program's processes over a run, read from /proc, and the figures a long run reports.
import { readFileSync } from 'node:fs';

/** Proportional set size in MiB (shared pages split between their users), or null once the process is gone. */
export function pssMib(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kib = Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1]);
    return Number.isFinite(kib) ? kib / 1024 : null;
  } catch {
    return null;
  }
}

export function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
}

/** Least-squares slope of `samples` ({t in ms, mib}) in MiB per minute; null with fewer than three. */
export function slopePerMinute(samples) {
  if (samples.length < 3) return null;
  const xs = samples.map((s) => s.t / 60000);
  const mx = xs.reduce((a, b) => a + b, 0) / xs.length;
  const my = samples.reduce((a, s) => a + s.mib, 0) / samples.length;
  let num = 0;
  let den = 0;
  samples.forEach((s, i) => {
    num += (xs[i] - mx) * (s.mib - my);
    den += (xs[i] - mx) ** 2;
  });
  return den === 0 ? null : num / den;
}

/**
 * The figures of one series: first and last reading, the reading when the warm-up ended, the
 * growth after it (last against that reading, as a share), and the slope after it.
 */
export function seriesFigures(samples, warmUntil) {
  if (samples.length === 0) return null;
  const after = samples.filter((s) => s.t >= warmUntil);
  const warm = after[0] ?? samples.at(-1);
  const last = samples.at(-1);
  // The mean of the last few readings, so one reading taken during a collection does not decide.
  const tail = after.slice(-5);
  const tailMean = tail.length ? tail.reduce((a, s) => a + s.mib, 0) / tail.length : last.mib;
  const headMean = after.slice(0, 5).reduce((a, s) => a + s.mib, 0) / Math.max(1, Math.min(5, after.length));
  return {
    startMib: samples[0].mib,
    warmMib: warm.mib,
    endMib: last.mib,
    peakMib: Math.max(...samples.map((s) => s.mib)),
    growthAfterWarm: after.length >= 2 ? tailMean / headMean - 1 : null,
    slopeMibPerMin: slopePerMinute(after),
    minutes: (last.t - samples[0].t) / 60000,
  };
}

export function percentile(values, p) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))];
}
