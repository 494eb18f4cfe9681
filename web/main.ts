// The composition root: picks the operator or the stage page and wires the shared core's parts
// together, so that the core itself knows no page and no feature. The boot splash stays on screen
// while the chosen page's code loads.
import type { Page } from './boot';
import './core/styles.css';
import { afterNextFrame } from './core/render/after-next-frame';
import { applyTheme, keepBootThemeWatch, loadThemePreference, watchSystemTheme } from './core/theme';
import { windowKindOf, type WindowKind } from './core/window-kind';

export { applyTheme, loadThemePreference, saveThemePreference, watchSystemTheme } from './core/theme';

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

async function loadPage(kind: WindowKind): Promise<Page> {
  if (kind === 'stage') return { root: (await import('./stage/StageApp.vue')).default, compose: () => {} };
  const [root, composition] = await Promise.all([import('./operator/App.vue'), import('./operator/composition')]);
  return { root: root.default, compose: (app) => composition.composeConsole(app) };
}

async function start(): Promise<void> {
  const kind = windowKindOf(window.location);
  applyStartTheme(kind);
  // The splash's first frame is drawn before the page's code is fetched and compiled, which would
  // otherwise hold it back by the time that takes.
  await afterNextFrame();
  // If the page code cannot load, the boot splash simply stays up.
  const [{ mountPage }, page] = await Promise.all([import('./boot'), loadPage(kind)]);
  mountPage(kind, page);
}

void start().catch(() => {});
