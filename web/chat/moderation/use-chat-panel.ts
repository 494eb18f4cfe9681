import { useEventListener } from '@vueuse/core';
import { computed, inject, onMounted, onUnmounted } from 'vue';
import { CHAT_PANEL_DEPS_KEY, type ChatPanelDeps } from './chat-panel-deps';
import { useChatFeedbackStore } from './chat-feedback-store';
import { useChatListStore } from './chat-list-store';
import { useChatModerationStore } from './chat-moderation-store';
import { useChatParticipantsStore } from './chat-participants-store';
import { useSelectedChatStore } from './selected-chat-store';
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
  const list = useChatListStore();
  const chat = useSelectedChatStore();
  const deps = options.deps ?? inject(CHAT_PANEL_DEPS_KEY);
  if (!deps) throw new Error('chat panel needs its dependencies');

  // Without a client there is no realtime client, and a check does nothing.
  const whenVisible = () => {
    if (document.visibilityState === 'visible') list.checkNow();
  };
  useEventListener(document, 'visibilitychange', whenVisible);
  useEventListener(window, 'pageshow', whenVisible);
  useEventListener(window, 'focus', whenVisible);
  onMounted(() => void list.mount(deps));
  onUnmounted(() => list.unmount());

  return {
    list,
    chat,
    moderation: useChatModerationStore(),
    people: useChatParticipantsStore(),
    feedback: useChatFeedbackStore(),
    serviceSetting: 'TARVELO_SERVICE_ORIGIN',
    headerTitle: computed(() => chat.selected?.title || 'Чат'),
    statusText: computed(() => statusLabel(String(chat.selected?.status ?? ''))),
    badge: computed(() => CONNECTION_BADGE[chat.connection]),
    openOnStage() {
      const shown = chat.selected;
      if (shown) options.openOnStage({ chatSessionId: shown.id, publicCode: shown.publicCode });
    },
  };
}
