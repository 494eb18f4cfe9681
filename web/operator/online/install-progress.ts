/** The largest package the host accepts; a download stops as soon as it would pass it. */
const MAX_PACKAGE_BYTES = 536_870_912;
const PACKAGE_TOO_LARGE = 'Пакет слишком большой';

export type InstallPhase = '' | 'download' | 'install';

/**
 * The bar's per cent after one more chunk: its share of a known length (never above 100), or,
 * without one, two more per chunk, held at 95 until the download ends.
 */
export function nextInstallProgress(current: number, received: number, total: number | null): number {
  if (received > MAX_PACKAGE_BYTES || (total !== null && total > MAX_PACKAGE_BYTES)) throw new Error(PACKAGE_TOO_LARGE);
  if (total !== null) return Math.min(100, Math.round((received / total) * 100));
  return Math.min(95, current + 2);
}

export function installLabelOf(phase: InstallPhase, progress: number): string {
  if (phase === 'download') return `Скачивание ${progress}%`;
  if (phase === 'install') return 'Установка…';
  return '';
}

/** The package as base64, read through a data address as the host expects it. */
export function packageBase64(data: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const text = typeof reader.result === 'string' ? reader.result : '';
      const comma = text.indexOf(',');
      resolve(comma < 0 ? text : text.slice(comma + 1));
    };
    reader.onerror = () => reject(new Error('Не удалось прочитать пакет'));
    reader.readAsDataURL(data);
  });
}
