import { readHeapMb } from './diagnostics-probes';

export interface HeapSample {
  usedMb: number;
  baselineMb: number;
  peakMb: number;
  deltaMb: number;
  elapsedMs: number;
  samples: number;
}

export interface HeapReport extends HeapSample {
  at: number;
}

export interface HeapProbeOptions {
  sample?: () => number | null;
  everyMs?: number;
  reportEveryMs?: number;
  growthMb?: number;
  now?: () => number;
  onReport?: (report: HeapReport) => void;
}

export interface HeapProbe {
  /** Takes a reading now (none after `stop`) and gives the current figures. */
  sampleNow(): HeapSample | null;
  snapshot(): HeapSample | null;
  stop(): void;
}

export const HEAP_EVERY_MS = 60000;
export const HEAP_REPORT_EVERY_MS = 15 * 60000;
export const HEAP_GROWTH_MB = 24;
const MIN_EVERY_MS = 1000;

/**
 * Watches the page's script heap for a leak: a growth that lasts a whole report period is reported,
 * and again every period while it lasts; a heap that shrank moves the reference down with it.
 */
export function createHeapProbe(options: HeapProbeOptions = {}): HeapProbe {
  const sample = options.sample ?? (() => readHeapMb());
  const now = options.now ?? (() => Date.now());
  const everyMs = Math.max(MIN_EVERY_MS, options.everyMs ?? HEAP_EVERY_MS);
  const reportEveryMs = Math.max(everyMs, options.reportEveryMs ?? HEAP_REPORT_EVERY_MS);
  const growthMb = Math.max(1, options.growthMb ?? HEAP_GROWTH_MB);

  let samples = 0;
  let used = 0;
  let baseline = 0;
  let peak = 0;
  let startedAt = 0;
  let checkedAt = 0;
  let stopped = false;

  function take(): void {
    let reading: number | null;
    try {
      reading = sample();
    } catch {
      return;
    }
    if (typeof reading !== 'number' || !Number.isFinite(reading) || reading <= 0) return;
    const at = now();
    if (samples === 0) {
      baseline = peak = reading;
      startedAt = checkedAt = at;
    }
    used = reading;
    peak = Math.max(peak, reading);
    samples += 1;
  }

  function snapshot(): HeapSample | null {
    if (samples === 0) return null;
    return {
      usedMb: used,
      baselineMb: baseline,
      peakMb: peak,
      deltaMb: used - baseline,
      elapsedMs: Math.max(0, now() - startedAt),
      samples,
    };
  }

  function tick(): void {
    take();
    const at = now();
    if (samples === 0 || at - checkedAt < reportEveryMs) return;
    checkedAt = at;
    const delta = used - baseline;
    if (delta >= growthMb && at - startedAt >= reportEveryMs) options.onReport?.({ ...snapshot()!, at });
    else if (delta < 0) baseline = used;
  }

  take();
  const timer = setInterval(tick, everyMs);

  return {
    sampleNow() {
      if (!stopped) take();
      return snapshot();
    },
    snapshot,
    stop() {
      stopped = true;
      clearInterval(timer);
    },
  };
}

/** A span of time in whole minutes, hours past the first hour: "45 мин", "2 ч", "2 ч 5 мин". */
export function durationText(ms: number): string {
  const minutes = Number.isFinite(ms) ? Math.max(0, Math.round(ms / 60000)) : 0;
  if (minutes < 60) return `${minutes} мин`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours} ч` : `${hours} ч ${rest} мин`;
}
