import { RENDER_PROFILE_MODE_LABELS, type RenderProfile } from '../../core/render/render-profile';
import type { StageRenderStats } from '../stores/heartbeat';
import { estimateBufferMb, isSoftwareRenderer, UNAVAILABLE, type GpuInfo } from './diagnostics-probes';
import { durationText, type HeapSample } from './heap-probe';
import { countText, NOUNS } from '../../core/plural';

export const NOT_AVAILABLE = 'н/д';
/** A heap figure says something about growth only once it spans this long. */
export const HEAP_TREND_MIN_MS = 60000;

export interface DiagnosticsFacts {
  gpu: GpuInfo;
  screen: { width?: number; height?: number; devicePixelRatio?: number };
  cores?: number;
  deviceMemoryGb?: number;
  profile: RenderProfile;
  operatorFps: number;
  stage: StageRenderStats | null;
  /** With a heap probe: its sample taken for this report (null when it has none yet). */
  heapSample?: HeapSample | null;
  /** Without a heap probe: a one-off reading. */
  heapMb?: number | null;
}

const known = (value: number | undefined): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value > 0;
const oneDecimal = (value: number) => value.toFixed(1);

/** The stage's figures as one line, shared by the report and the periodic health line. */
export function stageFiguresText(stats: StageRenderStats): string {
  const buffer = oneDecimal(estimateBufferMb(stats.width, stats.height));
  return `Сцена: ${stats.fps} fps, буфер ${stats.width}×${stats.height} ≈ ${buffer} МБ, профиль ${stats.profileKind || '—'}`;
}

function gpuLines(gpu: GpuInfo): string[] {
  const vendor = gpu.vendor && gpu.vendor !== UNAVAILABLE ? ` (${gpu.vendor})` : '';
  const lines = [`GPU: ${gpu.renderer}${vendor}`];
  if (isSoftwareRenderer(gpu.renderer)) lines.push('Внимание: похоже на программный рендеринг — включите «Экономный».');
  return lines;
}

function screenLine({ width, height, devicePixelRatio }: DiagnosticsFacts['screen']): string {
  const size = known(width) && known(height) ? `${width}×${height}` : NOT_AVAILABLE;
  const ratio = known(devicePixelRatio) ? devicePixelRatio : 1;
  return `Экран: ${size}, масштаб ${Math.round(ratio * 100)}%`;
}

function profileLine(profile: RenderProfile): string {
  const pixels = Math.round(profile.maxPixels / 1000);
  const target = Math.round(1000 / profile.frameIntervalMs);
  return (
    `Профиль отрисовки: ${RENDER_PROFILE_MODE_LABELS[profile.mode]} → ${profile.kind}; буфер ≤ ${pixels} тыс. px, ` +
    `цель ${target} fps, эффекты ${profile.heavyEffects ? 'вкл' : 'выкл'}`
  );
}

function heapLines(facts: DiagnosticsFacts): string[] {
  if (facts.heapSample !== undefined) {
    const heap = facts.heapSample;
    if (!heap) return [];
    let line = `Память консоли: ≈ ${heap.usedMb} МБ`;
    if (heap.samples > 1 && heap.elapsedMs >= HEAP_TREND_MIN_MS) {
      const sign = heap.deltaMb >= 0 ? '+' : '';
      line += `, пик ${heap.peakMb} МБ, ${sign}${Math.round(heap.deltaMb)} МБ за ${durationText(heap.elapsedMs)}`;
    }
    return [line];
  }
  return typeof facts.heapMb === 'number' ? [`Память консоли: ≈ ${facts.heapMb} МБ (процесс консоли)`] : [];
}

/** The diagnostics report, one log line each, in the order the operator reads them. */
export function diagnosticsLines(facts: DiagnosticsFacts): string[] {
  return [
    '— Диагностика производительности —',
    ...gpuLines(facts.gpu),
    screenLine(facts.screen),
    `CPU: ${known(facts.cores) ? countText(facts.cores, NOUNS.core) : '? ядер'}, ОЗУ: ${known(facts.deviceMemoryGb) ? facts.deviceMemoryGb : NOT_AVAILABLE} ГБ`,
    profileLine(facts.profile),
    `FPS оператора: ${facts.operatorFps > 0 ? facts.operatorFps : NOT_AVAILABLE}`,
    facts.stage ? stageFiguresText(facts.stage) : 'Сцена: нет свежих данных — окно закрыто, скрыто или не подключено',
    'VRAM напрямую WebView не отдаёт: оценка — память буфера canvas (backbuffer + композитор).',
    ...heapLines(facts),
  ];
}
