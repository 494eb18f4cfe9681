import { useEventListener } from '@vueuse/core';
import { computed, inject, onMounted, onUnmounted } from 'vue';
import { CHAT_PANEL_DEPS_KEY, type ChatPanelDeps } from './chat-panel-deps';
import { useChatPanelStore } from './chat-panel-store';
import { CONNECTION_BADGE, statusLabel } from './chat-labels';

/** What the operator page puts on the stage for the chat selected in the panel. */
export interface OpenOnStage {
  chatSessionId: number;
  publicCode: string;
}

export interface ChatPanelOptions {
  deps?: ChatPanelDeps;
  openOnStage(event: OpenOnStage): void;
}

/**
 * The panel's life: a fresh state at every mount, a poll at once whenever the page comes back
 * into view, and the realtime client stopped when the panel goes.
 */
export function useChatPanel(options: ChatPanelOptions) {
  const store = useChatPanelStore();
  const deps = options.deps ?? inject(CHAT_PANEL_DEPS_KEY);
  if (!deps) throw new Error('chat panel needs its dependencies');

  // Without a client there is no realtime client, and a check does nothing.
  const whenVisible = () => {
    if (document.visibilityState === 'visible') store.checkNow();
  };
  useEventListener(document, 'visibilitychange', whenVisible);
  useEventListener(window, 'pageshow', whenVisible);
  useEventListener(window, 'focus', whenVisible);
  onMounted(() => void store.mount(deps));
  onUnmounted(() => store.unmount());

  return {
    store,
    serviceSetting: 'TARVELO_SERVICE_ORIGIN',
    headerTitle: computed(() => store.selected?.title || 'Чат'),
    statusText: computed(() => statusLabel(String(store.selected?.status ?? ''))),
    badge: computed(() => CONNECTION_BADGE[store.connection]),
    openOnStage() {
      const chat = store.selected;
      if (chat) options.openOnStage({ chatSessionId: chat.id, publicCode: chat.publicCode });
    },
  };
}
