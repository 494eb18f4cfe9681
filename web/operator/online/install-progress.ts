export type InstallPhase = '' | 'download' | 'install';

/** The event in which the host reports a store install it runs. */
export const STORE_PROGRESS_EVENT = 'store://install-progress';

/** One report of the host: the bytes of the package so far and its announced length, if any. */
export interface StoreProgress {
  gameId: string;
  phase: 'download' | 'install';
  received: number;
  total: number | null;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null);

/** A report read field by field; null for one the page does not know. */
export function readStoreProgress(payload: unknown): StoreProgress | null {
  if (!isRecord(payload) || typeof payload.gameId !== 'string') return null;
  if (payload.phase !== 'download' && payload.phase !== 'install') return null;
  const received = count(payload.received);
  if (received === null) return null;
  return { gameId: payload.gameId, phase: payload.phase, received, total: count(payload.total) || null };
}

/**
 * The bar's per cent after one more report: its share of a known length (never above 100), or,
 * without one, two more per report, held at 95 until the download ends.
 */
export function nextInstallProgress(current: number, received: number, total: number | null): number {
  if (total !== null) return Math.min(100, Math.round((received / total) * 100));
  return Math.min(95, current + 2);
}

export function installLabelOf(phase: InstallPhase, progress: number): string {
  if (phase === 'download') return `Скачивание ${progress}%`;
  if (phase === 'install') return 'Установка…';
  return '';
}
