import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createHeapProbe, durationText, type HeapReport } from './heap-probe';

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

const MINUTE = 60000;

function probeOver(readings: (number | null)[], options: { growthMb?: number } = {}) {
  const queue = [...readings];
  const reports: HeapReport[] = [];
  const probe = createHeapProbe({
    sample: () => (queue.length ? queue.shift()! : null),
    onReport: (r) => reports.push(r),
    ...options,
  });
  return { probe, reports };
}

describe('the heap samples', () => {
  test.each([
    ['first reading sets the reference', [100], { usedMb: 100, baselineMb: 100, peakMb: 100, deltaMb: 0, samples: 1 }],
    ['growth and a peak', [100, 140, 120], { usedMb: 120, baselineMb: 100, peakMb: 140, deltaMb: 20, samples: 3 }],
    [
      'unusable readings are skipped',
      [null, 0, -5, Number.NaN, Number.POSITIVE_INFINITY, 80],
      { usedMb: 80, baselineMb: 80, samples: 1 },
    ],
    ['a skipped reading keeps the last', [100, null], { usedMb: 100, samples: 1 }],
  ])('%s', (_name, readings, expected) => {
    const queue = [...readings];
    const own = createHeapProbe({ sample: () => (queue.length ? queue.shift()! : null) });
    for (let n = 1; n < readings.length; n += 1) own.sampleNow();
    expect(own.snapshot()).toMatchObject(expected);
    own.stop();
  });

  test('no reading at all gives no sample', () => {
    const { probe } = probeOver([null, null]);
    expect(probe.sampleNow()).toBeNull();
    probe.stop();
  });

  test('elapsed time counts from the first reading and a stopped probe reads no more', () => {
    const { probe } = probeOver([100, 110, 120]);
    vi.advanceTimersByTime(MINUTE);
    expect(probe.snapshot()).toMatchObject({ usedMb: 110, elapsedMs: MINUTE, samples: 2 });
    probe.stop();
    vi.advanceTimersByTime(10 * MINUTE);
    expect(probe.sampleNow()).toMatchObject({ usedMb: 110, samples: 2 });
  });
});

describe('the probe periods', () => {
  test('sampling never runs more often than once a second, and reports never more often than samples', () => {
    const sample = vi.fn().mockReturnValueOnce(100).mockReturnValue(200);
    const onReport = vi.fn();
    const probe = createHeapProbe({ sample, everyMs: 10, reportEveryMs: 10, onReport });
    vi.advanceTimersByTime(999);
    expect(sample).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(sample).toHaveBeenCalledTimes(2);
    expect(onReport).toHaveBeenCalledTimes(1);
    probe.stop();
  });
});

describe('the heap report', () => {
  test('a 30 MB growth within 10 minutes is reported only once 15 minutes have passed, then again every period', () => {
    const readings = [100, ...Array.from({ length: 40 }, (_, n) => (n < 10 ? 100 + 3 * (n + 1) : 130))];
    const { probe, reports } = probeOver(readings);
    vi.advanceTimersByTime(14 * MINUTE);
    expect(reports).toEqual([]);
    vi.advanceTimersByTime(MINUTE);
    expect(reports).toHaveLength(1);
    expect(reports[0]).toMatchObject({
      usedMb: 130,
      baselineMb: 100,
      deltaMb: 30,
      peakMb: 130,
      at: 15 * MINUTE,
      elapsedMs: 15 * MINUTE,
    });
    vi.advanceTimersByTime(14 * MINUTE);
    expect(reports).toHaveLength(1);
    vi.advanceTimersByTime(MINUTE);
    expect(reports).toHaveLength(2);
    probe.stop();
  });

  test('a growth below the threshold is not reported; a shrunk heap moves the reference down', () => {
    const readings = [100, ...Array(14).fill(120), 90, ...Array(14).fill(110), 113];
    const { probe, reports } = probeOver(readings);
    vi.advanceTimersByTime(15 * MINUTE);
    expect(reports).toEqual([]);
    expect(probe.snapshot()).toMatchObject({ baselineMb: 90, usedMb: 90 });
    vi.advanceTimersByTime(15 * MINUTE);
    expect(reports).toEqual([]);
    expect(probe.snapshot()).toMatchObject({ baselineMb: 90, usedMb: 113, deltaMb: 23 });
    probe.stop();
  });

  test('the threshold itself is reported, and the threshold never falls below 1 MB', () => {
    const onReport = vi.fn();
    const at = createHeapProbe({ sample: vi.fn().mockReturnValueOnce(100).mockReturnValue(124), onReport });
    vi.advanceTimersByTime(15 * MINUTE);
    expect(onReport).toHaveBeenCalledTimes(1);
    const tiny = vi.fn();
    const small = createHeapProbe({
      sample: vi.fn().mockReturnValueOnce(100).mockReturnValue(100.5),
      growthMb: 0,
      onReport: tiny,
    });
    vi.advanceTimersByTime(15 * MINUTE);
    expect(tiny).not.toHaveBeenCalled();
    at.stop();
    small.stop();
  });
});

describe('the duration text', () => {
  test.each([
    [0, '0 мин'],
    [-5 * MINUTE, '0 мин'],
    [29_999, '0 мин'],
    [30_000, '1 мин'],
    [59 * MINUTE, '59 мин'],
    [60 * MINUTE, '1 ч'],
    [120 * MINUTE, '2 ч'],
    [125 * MINUTE, '2 ч 5 мин'],
    [Number.NaN, '0 мин'],
  ])('%s ms → %s', (ms, text) => {
    expect(durationText(ms)).toBe(text);
  });
});
