import { defineStore } from 'pinia';
import { ref } from 'vue';
import type { PanelId } from '../panels/panel-ids';
import { useEnvStore } from './env';

export type ShowMainTab = 'preview' | 'media';
export type GamesTab = 'mine' | 'store';

/** Which panel, tab and pop-ups of the console are open. */
export const useLayoutStore = defineStore('layout', () => {
  const env = useEnvStore().get();
  const activePanel = ref<PanelId>('show');
  const showMainTab = ref<ShowMainTab>('preview');
  const gamesTab = ref<GamesTab>('mine');
  const settingsOpen = ref(false);
  const userMenuOpen = ref(false);
  const gameControlOpen = ref(false);
  /** The update dialog is on screen: its flag is set and an update is on offer (the updater sets it). */
  const updateDialogShown = ref(false);
  /** Where the game control panel floats; kept while the page lives, not stored. */
  const gameControlPos = ref({ x: 160, y: 90 });
  const isAuthed = ref(false);
  /** The chat panel shows the login prompt in place of the chats. */
  const chatLoginPrompt = ref(false);

  async function tokenHeld(): Promise<boolean> {
    const client = env.serviceClient!;
    try {
      return (await client.tokens.getToken(client.origin)) !== null;
    } catch {
      return false;
    }
  }

  async function selectPanel(panel: PanelId): Promise<void> {
    chatLoginPrompt.value = false;
    if (panel === 'chat' && env.serviceClient && !isAuthed.value) {
      if (!(await tokenHeld())) {
        chatLoginPrompt.value = true;
        activePanel.value = 'chat';
        return;
      }
      isAuthed.value = true;
    }
    activePanel.value = panel;
  }

  return {
    activePanel,
    showMainTab,
    gamesTab,
    settingsOpen,
    userMenuOpen,
    gameControlOpen,
    gameControlPos,
    updateDialogShown,
    isAuthed,
    chatLoginPrompt,
    selectPanel,
  };
});
