import { defineStore } from 'pinia';
import { ref } from 'vue';
import { StageCommand } from '../../core/bridge/commands';
import {
  loadRenderProfileMode,
  resolveRenderProfile,
  saveRenderProfileMode,
  type RenderProfileKind,
  type RenderProfileMode,
} from '../../core/render/render-profile';
import {
  applyTheme,
  loadThemePreference,
  saveThemePreference,
  takeBootThemeWatch,
  watchSystemTheme,
  type ThemePreference,
} from '../../core/theme';
import { useEnvStore } from './env';
import { useLogStore } from './log';

const MODE_WORDS: Record<RenderProfileMode, string> = { auto: 'авто', eco: 'экономный', quality: 'качество' };
const KIND_WORDS: Record<RenderProfileKind, string> = { eco: 'эконом', balanced: 'стандарт', quality: 'качество' };
const THEME_WORDS: Record<ThemePreference, string> = { dark: 'тёмная', light: 'светлая', system: 'системная' };

/** The console's stored settings: its own theme, and the render mode that travels to the stage with every show sync. */
export const useSettingsStore = defineStore('settings', () => {
  const env = useEnvStore().get();
  const renderMode = ref<RenderProfileMode>(loadRenderProfileMode());
  const themeMode = ref<ThemePreference>(loadThemePreference());

  // The one watch of the system's colour scheme, present only while the theme follows it; the
  // bootstrap's watch is taken over so that no second one outlives a change of theme.
  let stopFollowing: (() => void) | null = takeBootThemeWatch();
  const followSystem = () => watchSystemTheme(() => applyTheme('system'));
  if (themeMode.value !== 'system') disposeAppearance();
  else stopFollowing ??= followSystem();

  function disposeAppearance(): void {
    stopFollowing?.();
    stopFollowing = null;
  }

  function setThemeMode(mode: ThemePreference): void {
    themeMode.value = mode;
    saveThemePreference(mode);
    applyTheme(mode);
    disposeAppearance();
    if (mode === 'system') stopFollowing = followSystem();
    useLogStore().log(`Тема: ${THEME_WORDS[mode]}`);
  }

  function sendRenderMode(): void {
    env.bridge.sendCommand(StageCommand.renderProfile, { mode: renderMode.value });
  }

  function setRenderMode(mode: RenderProfileMode): void {
    renderMode.value = mode;
    saveRenderProfileMode(mode);
    sendRenderMode();
    const profile = resolveRenderProfile(mode);
    useLogStore().log(
      `Отрисовка сцены: ${MODE_WORDS[mode]} (${KIND_WORDS[profile.kind]}, буфер ${Math.round(profile.maxPixels / 1000)}K пикселей)`,
    );
  }

  return { renderMode, setRenderMode, sendRenderMode, themeMode, setThemeMode, disposeAppearance };
});
