import { createApp, type Component } from 'vue';
import './styles.css';
import { applyTheme, keepBootThemeWatch, loadThemePreference, watchSystemTheme } from './theme';
import { windowKindOf, type WindowKind } from './window-kind';

export { applyTheme, loadThemePreference, saveThemePreference, watchSystemTheme } from './theme';

declare global {
  interface Window {
    __TARVELO__?: { windowKind: WindowKind };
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
  if (kind === 'stage') return (await import('../stage/StageApp.vue')).default;
  return (await import('../operator/App.vue')).default;
}

async function boot(): Promise<void> {
  const kind = windowKindOf(window.location);
  applyStartTheme(kind);
  // If the page code cannot load, the boot splash simply stays up.
  const root = await loadRoot(kind);
  createApp(root).mount('#app');
  window.__TARVELO__ = { windowKind: kind };
}

void boot().catch(() => {});
