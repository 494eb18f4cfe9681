import { defineStore } from 'pinia';
import { ref } from 'vue';
import type { PanelId } from '../panels/registry';

export type ShowMainTab = 'preview' | 'media';

/** Which panel, tab and pop-ups of the console are open. */
export const useLayoutStore = defineStore('layout', () => {
  const activePanel = ref<PanelId>('show');
  const showMainTab = ref<ShowMainTab>('preview');
  const settingsOpen = ref(false);
  const userMenuOpen = ref(false);
  const gameControlOpen = ref(false);
  const builderOpen = ref(false);

  function selectPanel(panel: PanelId): void {
    activePanel.value = panel;
  }

  return { activePanel, showMainTab, settingsOpen, userMenuOpen, gameControlOpen, builderOpen, selectPanel };
});
