// The composition root: picks the operator or the stage page and wires the shared core's parts
// together, so that the core itself knows no page and no feature.
import { createPinia } from 'pinia';
import { createApp, type Component } from 'vue';
import './core/styles.css';
import { forgetGameManifest } from './operator/games/game-manifest';
import { onInstalledGamesChanged } from './core/host/host-api';
import { applyTheme, keepBootThemeWatch, loadThemePreference, watchSystemTheme } from './core/theme';
import { windowKindOf, type WindowKind } from './core/window-kind';
import { APP_VERSION } from './core/version';

export { applyTheme, loadThemePreference, saveThemePreference, watchSystemTheme } from './core/theme';

// No page may keep the manifest of a game that was installed again or removed.
onInstalledGamesChanged(forgetGameManifest);

declare global {
  interface Window {
    __TARVELO__?: { windowKind: WindowKind; version: string };
  }
}

function applyStartTheme(kind: WindowKind): void {
  if (kind === 'stage') {
    applyTheme('dark');
    return;
  }
  const preference = loadThemePreference();
  applyTheme(preference);
  // The console's appearance settings take this watch over and end it when the theme changes.
  if (preference === 'system') keepBootThemeWatch(watchSystemTheme(() => applyTheme('system')));
}

async function loadRoot(kind: WindowKind): Promise<Component> {
  if (kind === 'stage') return (await import('./stage/StageApp.vue')).default;
  return (await import('./operator/App.vue')).default;
}

async function boot(): Promise<void> {
  const kind = windowKindOf(window.location);
  applyStartTheme(kind);
  // If the page code cannot load, the boot splash simply stays up.
  const root = await loadRoot(kind);
  createApp(root).use(createPinia()).mount('#app');
  window.__TARVELO__ = { windowKind: kind, version: APP_VERSION };
}

void boot().catch(() => {});
