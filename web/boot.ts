// Builds a page's app and mounts it over the boot splash.
import { createPinia } from 'pinia';
import { createApp, type App, type Component } from 'vue';
import type { WindowKind } from './core/window-kind';
import { APP_VERSION } from './core/version';

declare global {
  interface Window {
    __TARVELO__?: { windowKind: WindowKind; version: string };
  }
}

export interface Page {
  root: Component;
  /** Wires the page's parts on its app before it mounts. */
  compose(app: App): void;
}

export function mountPage(kind: WindowKind, page: Page): void {
  const app = createApp(page.root).use(createPinia());
  page.compose(app);
  app.mount('#app');
  window.__TARVELO__ = { windowKind: kind, version: APP_VERSION };
}
