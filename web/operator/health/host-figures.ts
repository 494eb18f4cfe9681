import { UNAVAILABLE, type GpuInfo } from './diagnostics-probes';
import { pageProbes, type DiagnosticsProbes } from './stage-health';

/** The host's own view of the machine: the web view masks WebGL's names and tells no memory. */
export interface HostFigures {
  gpu: GpuInfo | null;
  memoryMb: number | null;
  consoleMemoryMb: number | null;
}

const NONE: HostFigures = { gpu: null, memoryMb: null, consoleMemoryMb: null };
/** Longer names than any driver gives are cut, so a report line stays a line. */
const MAX_NAME = 200;

const name = (value: unknown) => (typeof value === 'string' ? value.trim().slice(0, MAX_NAME) : '');
const size = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null);

/** The host's answer, each field checked; anything else counts as not known. */
export function parseHostFigures(answer: unknown): HostFigures {
  if (typeof answer !== 'object' || answer === null) return NONE;
  const record = answer as Record<string, unknown>;
  const renderer = name(record.gpu_renderer);
  return {
    gpu: renderer ? { renderer, vendor: name(record.gpu_vendor) || UNAVAILABLE } : null,
    memoryMb: size(record.memory_mb),
    consoleMemoryMb: size(record.console_memory_mb),
  };
}

/** Whole gigabytes, or tenths below one. */
export function memoryGb(memoryMb: number): number {
  const gb = memoryMb / 1024;
  return gb >= 1 ? Math.round(gb) : Math.round(gb * 10) / 10;
}

/**
 * The diagnostics' readings inside the desktop program: graphics and memory as the host reads
 * them, the rest from the page. `refresh` asks the host again; the heap sampler takes the figure of
 * the last answer and asks anew for its next reading, so its readings are at most one period old.
 */
export function hostProbes(ask: () => Promise<unknown>, page: DiagnosticsProbes = pageProbes): DiagnosticsProbes {
  let latest = NONE;
  let asking: Promise<void> | null = null;

  function refresh(): Promise<void> {
    asking ??= ask()
      .then((answer) => void (latest = parseHostFigures(answer)))
      .catch(() => void (latest = NONE))
      .finally(() => (asking = null));
    return asking;
  }

  return {
    refresh,
    gpu: () => latest.gpu ?? page.gpu(),
    measureFps: page.measureFps,
    screen: page.screen,
    readHeapMb: () => {
      void refresh();
      return latest.consoleMemoryMb === null ? null : Math.round(latest.consoleMemoryMb);
    },
    machine: () => ({
      ...page.machine(),
      deviceMemoryGb: latest.memoryMb === null ? undefined : memoryGb(latest.memoryMb),
    }),
  };
}
