import { resolveRenderProfile, type RenderProfileMode } from '../../core/render/render-profile';
import type { AskConfirm } from '../../core/console-keys';
import { countText, NOUNS } from '../../core/plural';
import type { StageRenderStats } from '../stores/heartbeat';
import { getGpuInfo, measureFps, readHeapMb, type GpuInfo } from './diagnostics-probes';
import { diagnosticsLines, stageFiguresText, type DiagnosticsFacts } from './diagnostics-report';
import { createHeapProbe, durationText, type HeapProbe, type HeapProbeOptions, type HeapReport } from './heap-probe';

export const HEALTH_LOG_EVERY_MS = 600000;
export const DIAG_TAG = 'diag';
/**
 * The growth of the console's memory that is news. The web view reports no script heap, so the
 * reading is the console's whole web process, and that moves by far more than a heap without
 * anything leaking: decoded pictures and the previews' media buffers, the script engine's code,
 * glibc's heaps keeping what was freed. WebKit gives its caches back only once the process passes
 * a third of the pages' 1 GB limit (341 MB), and a console at rest holds some 260 MB: it may fill
 * the 80 MB between with caches before a byte is returned. Growth is news well above that.
 */
export const CONSOLE_GROWTH_MB = 128;
export const CONSOLE_MEMORY_UNKNOWN =
  'Память консоли: процесс страницы консоли не найден — рост памяти отслеживается, как только он найдётся';

/** What the report reads of the page; tests hand in fixed figures. */
export interface DiagnosticsProbes {
  /** Takes fresh figures where reading them takes a while (the host's); the others read at once. */
  refresh?(): Promise<void>;
  gpu(): GpuInfo;
  measureFps(durationMs: number): Promise<number>;
  readHeapMb(): number | null;
  screen(): DiagnosticsFacts['screen'];
  machine(): { cores?: number; deviceMemoryGb?: number };
}

export const pageProbes: DiagnosticsProbes = {
  gpu: getGpuInfo,
  measureFps: (durationMs) => measureFps(durationMs),
  readHeapMb: () => readHeapMb(),
  screen: () =>
    typeof window === 'undefined'
      ? {}
      : { width: window.screen?.width, height: window.screen?.height, devicePixelRatio: window.devicePixelRatio },
  machine: () => {
    if (typeof navigator === 'undefined') return {};
    const nav = navigator as Navigator & { deviceMemory?: number };
    return { cores: nav.hardwareConcurrency, deviceMemoryGb: nav.deviceMemory };
  },
};

export interface StageHealthDeps {
  log(text: string, tag?: string): void;
  removeTag(tag: string): void;
  stageOnline(): boolean;
  stageRenderStats(): StageRenderStats | null;
  stageSlow(): boolean;
  clearStageSlow(): void;
  renderMode(): RenderProfileMode;
  setRenderMode(mode: RenderProfileMode): void;
  /** Asks without holding the console up: the offer may come while a show runs. */
  offer: AskConfirm;
  probes?: DiagnosticsProbes;
  heapProbe?: Omit<HeapProbeOptions, 'onReport' | 'sample'>;
}

/**
 * The console's watch on the stage beyond the heartbeat: the one-time economy offer, the
 * diagnostics report, the heap probe and the periodic health line.
 */
export function createStageHealth(deps: StageHealthDeps) {
  const probes = deps.probes ?? pageProbes;
  let offered = false;
  let reporting = false;
  let heap: HeapProbe | null = null;
  let heapStarting: Promise<void> | null = null;
  let generation = 0;
  let healthTimer: ReturnType<typeof setInterval> | undefined;

  async function offerEconomyMode(): Promise<void> {
    if (offered || deps.renderMode() === 'eco' || !deps.stageSlow()) return;
    offered = true;
    const fps = deps.stageRenderStats()?.fps;
    const speed = fps ? `всего ${countText(fps, NOUNS.frame)} в секунду` : 'медленно';
    const yes = await deps.offer(
      `Сцена рисует ${speed}. Включить «Экономный» режим отрисовки? Он снижает нагрузку на видеокарту, а шоу остаётся тем же — чуть проще эффекты.`,
      { okLabel: 'Включить «Экономный»', cancelLabel: 'Оставить как есть' },
    );
    if (yes) {
      deps.setRenderMode('eco');
      deps.clearStageSlow();
      deps.log('Включён «Экономный» режим отрисовки сцены (низкий FPS)');
    } else {
      deps.log('Оставлен текущий режим отрисовки — сменить можно в Настройки → Сцена');
    }
  }

  async function collect(): Promise<string[]> {
    await probes.refresh?.();
    const operatorFps = await probes.measureFps(1000);
    const heapFacts = heap ? { heapSample: heap.sampleNow() } : { heapMb: probes.readHeapMb() };
    return diagnosticsLines({
      gpu: probes.gpu(),
      screen: probes.screen(),
      ...probes.machine(),
      profile: resolveRenderProfile(deps.renderMode()),
      operatorFps,
      stage: deps.stageRenderStats(),
      ...heapFacts,
    });
  }

  async function logDiagnostics(): Promise<void> {
    if (reporting) return;
    reporting = true;
    try {
      const lines = await collect();
      deps.removeTag(DIAG_TAG);
      for (const line of lines) deps.log(line, DIAG_TAG);
    } finally {
      reporting = false;
    }
  }

  function onHeapReport(report: HeapReport): void {
    deps.log(
      `Память консоли растёт: ${report.usedMb} МБ (+${Math.round(report.deltaMb)} МБ за ${durationText(report.elapsedMs)}, пик ${report.peakMb} МБ)`,
    );
  }

  function beginHeapProbe(): void {
    if (heap) return;
    if (probes.readHeapMb() === null) {
      // A page that reports no heap has nothing to watch; the host may find its console's process
      // later, and readings that do not come are skipped until then.
      if (!probes.refresh) return;
      deps.log(CONSOLE_MEMORY_UNKNOWN);
    }
    heap = createHeapProbe({
      growthMb: CONSOLE_GROWTH_MB,
      ...deps.heapProbe,
      sample: () => probes.readHeapMb(),
      onReport: onHeapReport,
    });
  }

  /** Starts the sampler once the first figures are in, where reading them takes a while. */
  function startHeapProbe(): Promise<void> {
    if (!probes.refresh) return Promise.resolve(beginHeapProbe());
    const started = generation;
    heapStarting ??= probes.refresh().then(() => {
      // A page that let go of its health meanwhile starts no sampler behind its back.
      if (started === generation) beginHeapProbe();
    });
    return heapStarting;
  }

  function logHealth(): void {
    const stats = deps.stageRenderStats();
    if (!deps.stageOnline() || !stats) return;
    const sample = heap?.snapshot();
    deps.log(`${stageFiguresText(stats)}${sample ? `; память консоли ${sample.usedMb} МБ` : ''}`);
  }

  function startHealthLog(): void {
    healthTimer ??= setInterval(logHealth, HEALTH_LOG_EVERY_MS);
  }

  function dispose(): void {
    generation += 1;
    heapStarting = null;
    clearInterval(healthTimer);
    heap?.stop();
    heap = null;
  }

  return {
    offerEconomyMode,
    logDiagnostics,
    startHeapProbe,
    startHealthLog,
    dispose,
    gpuRenderer: async () => {
      await probes.refresh?.();
      return probes.gpu().renderer;
    },
  };
}

export type StageHealth = ReturnType<typeof createStageHealth>;
