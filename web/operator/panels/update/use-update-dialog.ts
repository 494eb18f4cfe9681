import { computed, type Ref } from 'vue';
import type { UpdaterState } from '../../updates/updater-engine';

const MIB = 1048576;

/** A byte count in МБ: whole from 10 up, one decimal below, "0 МБ" for nothing sensible. */
export function sizeText(bytes: number): string {
  if (!(bytes > 0) || !Number.isFinite(bytes)) return '0 МБ';
  const mib = bytes / MIB;
  return `${mib >= 10 ? Math.round(mib) : mib.toFixed(1)} МБ`;
}

const PRIMARY_LABELS: Partial<Record<UpdaterState['phase'], string>> = {
  downloading: 'Скачивается…',
  installing: 'Устанавливается…',
  ready: 'Перезапуск…',
  error: 'Повторить',
};

/** Everything the update dialog shows, read from the updater's state. */
export function updateDialogView(state: UpdaterState) {
  const offer = state.available;
  const busy = state.phase === 'downloading' || state.phase === 'installing';
  const ready = state.phase === 'ready';
  const sizes = state.total > 0 ? ` · ${sizeText(state.downloaded)} из ${sizeText(state.total)}` : '';
  return {
    currentVersion: offer?.currentVersion ?? '',
    version: offer?.version ?? '',
    releases: (offer?.releases ?? []).map((release) => ({ ...release, isNew: release.version === offer?.version })),
    busy,
    progressTitle: state.phase === 'installing' ? 'Установка…' : 'Скачивание обновления…',
    progressText: `${Math.floor(state.percent)}%${sizes}`,
    barWidth: `${Math.max(2, Math.min(100, state.percent))}%`,
    ready,
    errorText:
      state.phase === 'error' && state.error !== '' ? `Не удалось обновить: ${state.error}. Попробуйте ещё раз.` : '',
    checkLabel: state.checking ? 'Проверяем…' : 'Проверить снова',
    checkDisabled: busy || ready,
    closeLabel: state.phase === 'downloading' ? 'Свернуть' : 'Позже',
    primaryLabel: PRIMARY_LABELS[state.phase] ?? `Обновить до v${offer?.version ?? ''}`,
    primaryDisabled: busy || ready || state.checking,
  };
}

export function useUpdateDialog(state: Ref<UpdaterState>) {
  return computed(() => updateDialogView(state.value));
}
