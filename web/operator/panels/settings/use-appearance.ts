import { storeToRefs } from 'pinia';
import { useSettingsStore } from '../../stores/settings';

/** The console's theme and the stage's render mode, as the settings pop-up edits them. */
export function useAppearance() {
  const settings = useSettingsStore();
  const { themeMode, renderMode } = storeToRefs(settings);
  return {
    themeMode,
    renderMode,
    setThemeMode: settings.setThemeMode,
    setRenderMode: settings.setRenderMode,
    disposeAppearance: settings.disposeAppearance,
  };
}
