import type { UpdaterState } from '../../updates/updater-engine';

/** The status bar's update button: an offer to open, else a check to run. */
export function updateStatusView(state: UpdaterState) {
  const version = state.available?.version;
  if (version !== undefined) {
    return {
      offer: true,
      label: `Новая версия ${version}`,
      title: `Доступна версия ${version} — открыть окно обновления`,
      disabled: false,
      on: state.modalOpen,
    };
  }
  return {
    offer: false,
    label: state.checking ? 'Проверяем…' : 'Проверить обновление',
    title: 'Проверить наличие новой версии',
    disabled: state.checking,
    on: false,
  };
}
