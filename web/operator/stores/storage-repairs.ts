import type { StorageRepair } from '../../core/host/host-records';

const DROPPED: Record<StorageRepair['kind'], string> = {
  media:
    'База медиатеки была повреждена и начата заново: записи медиатеки потеряны, импортированные файлы остались в папке media',
  page: 'Память страницы была повреждена и начата заново: тема, профиль отрисовки и прочие настройки сброшены',
};

/**
 * What the host's repair at this start dropped, one line for the operator per database moved aside.
 * The answer comes from outside the page: entries that are not repairs are passed over.
 */
export function storageRepairLines(answer: unknown): string[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((entry: unknown) => {
    if (typeof entry !== 'object' || entry === null) return [];
    const { kind, movedTo } = entry as Record<string, unknown>;
    if ((kind !== 'media' && kind !== 'page') || typeof movedTo !== 'string') return [];
    return [`${DROPPED[kind]}; прежняя отложена в «${movedTo}»`];
  });
}
