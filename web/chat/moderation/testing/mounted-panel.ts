import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, vi } from 'vitest';
import { useChatExportStore } from '../chat-export-store';
import { useChatFeedbackStore } from '../chat-feedback-store';
import { useChatListStore } from '../chat-list-store';
import { useChatModerationStore } from '../chat-moderation-store';
import { useChatParticipantsStore } from '../chat-participants-store';
import { useChatSettingsStore } from '../chat-settings-store';
import { useSelectedChatStore } from '../selected-chat-store';
import { fakePanelDeps, message, person, session, type FakePanelOptions } from './fake-chat-panel';

/** Every store of the panel, as the panel's parts see them. */
export function panelStores() {
  return {
    list: useChatListStore(),
    chat: useSelectedChatStore(),
    moderation: useChatModerationStore(),
    people: useChatParticipantsStore(),
    settings: useChatSettingsStore(),
    exports: useChatExportStore(),
    feedback: useChatFeedbackStore(),
  };
}

export type PanelStores = ReturnType<typeof panelStores>;

/** Each test of the file starts on fresh stores, with the fake clock the panel's timers run on. */
export function freshPanelEachTest(): void {
  beforeEach(() => {
    setActivePinia(createPinia());
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());
}

/** The panel mounted on fakes of the service, the realtime client and the page. */
export async function mountedPanel(options: FakePanelOptions = {}) {
  const fake = fakePanelDeps(options);
  const panel = panelStores();
  await panel.list.mount(fake.deps);
  return { ...fake, panel };
}

/** Chat 1 live with a pending, an approved and a rejected message; chat 2 with one pending. */
export const TWO_CHATS: FakePanelOptions = {
  chats: [session(1), session(2)],
  data: {
    1: {
      messages: [message(11), message(13, 'approved'), message(12, 'rejected')],
      participants: [person(1), person(2, { bannedAt: '2026-06-20T18:00:00Z', bannedReason: 'x' })],
    },
    2: { messages: [message(21)] },
  },
};
