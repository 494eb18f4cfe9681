// The composition root: picks the operator or the stage page and wires the shared core's parts
// together, so that the core itself knows no page and no feature.
import { createPinia } from 'pinia';
import { createApp, type App, type Component } from 'vue';
import './core/styles.css';
import { applyTheme, keepBootThemeWatch, loadThemePreference, watchSystemTheme } from './core/theme';
import { windowKindOf, type WindowKind } from './core/window-kind';
import { APP_VERSION } from './core/version';

export { applyTheme, loadThemePreference, saveThemePreference, watchSystemTheme } from './core/theme';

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

interface Page {
  root: Component;
  /** Wires the page's parts on its app before it mounts. */
  compose(app: App): void;
}

async function loadPage(kind: WindowKind): Promise<Page> {
  if (kind === 'stage') return { root: (await import('./stage/StageApp.vue')).default, compose: () => {} };
  const [root, composition] = await Promise.all([import('./operator/App.vue'), import('./operator/composition')]);
  return { root: root.default, compose: (app) => composition.composeConsole(app) };
}

async function boot(): Promise<void> {
  const kind = windowKindOf(window.location);
  applyStartTheme(kind);
  // If the page code cannot load, the boot splash simply stays up.
  const page = await loadPage(kind);
  const app = createApp(page.root).use(createPinia());
  page.compose(app);
  app.mount('#app');
  window.__TARVELO__ = { windowKind: kind, version: APP_VERSION };
}

void boot().catch(() => {});
