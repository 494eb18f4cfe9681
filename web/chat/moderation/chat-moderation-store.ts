import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { chatMessagesOf } from '../client/chat-message';
import type { ChatMessage } from '../client/chat-records';
import { photoCountOf } from '../export/chat-exports';
import type { MessageFilter } from './chat-labels';
import { byIdHighestFirst, upsertMessages } from './chat-lists';
import { useChatFeedbackStore } from './chat-feedback-store';
import { useSelectedChatStore } from './selected-chat-store';

export type ModerationAction = 'approve' | 'approveShow' | 'reject' | 'highlight';

export const MERGE_MS = 16;
const REJECT_REASON = 'Отклонено оператором';

/** The messages of the selected chat, as pushed and as asked for, and the operator's verdicts on them. */
export const useChatModerationStore = defineStore('chat-moderation', () => {
  const chat = useSelectedChatStore();
  const feedback = useChatFeedbackStore();

  const messages = shallowRef<ChatMessage[]>([]);
  const filter = ref<MessageFilter>('pending');

  const pendingCount = computed(() => messages.value.filter((m) => m.status === 'pending').length);
  const approved = computed(() => messages.value.filter((m) => m.status === 'approved'));
  const photoCount = computed(() => photoCountOf(messages.value));
  const visibleMessages = computed(() => messages.value.filter((m) => m.status === filter.value));

  // A burst of pushed messages (a full poll, a crowd writing at once) is merged and drawn once per
  // short window instead of once per message. Each is numbered as it arrives, so a whole list asked
  // for later drops what was pushed before it was asked for and is older than the list.
  let queued: Array<{ message: ChatMessage; at: number }> = [];
  let arrivals = 0;

  function queueMessage(message: ChatMessage): void {
    queued.push({ message, at: ++arrivals });
    if (queued.length === 1) chat.mountedDeps()?.setTimeout(flushMessages, MERGE_MS);
  }

  function flushMessages(): void {
    const incoming = queued.map((q) => q.message);
    queued = [];
    if (incoming.length > 0) messages.value = upsertMessages(messages.value, incoming);
  }

  /** The mark to hand to `takeWholeList` for a list asked for now. */
  const askedNow = () => arrivals;

  function takeWholeList(list: ChatMessage[], askedAt: number): void {
    queued = queued.filter((q) => q.at > askedAt);
    messages.value = byIdHighestFirst(list);
  }

  function dropQueued(): void {
    queued = [];
  }

  function reset(): void {
    messages.value = [];
    filter.value = 'pending';
  }

  async function reloadMessages(id: number): Promise<void> {
    const askedAt = arrivals;
    const list = await chat.need().api!.listMessages(id, 'all');
    if (chat.selectedId === id) takeWholeList(chatMessagesOf(list?.data), askedAt);
  }

  function setStatusOf(messageId: number, status: string): void {
    messages.value = messages.value.map((m) => (m.id === messageId ? { ...m, status } : m));
  }

  async function moderate(message: ChatMessage, action: ModerationAction): Promise<void> {
    const id = chat.selectedId;
    const d = chat.need();
    if (id === null || !d.api) return;
    const before = message.status;
    if (action === 'approve' || action === 'approveShow') setStatusOf(message.id, 'approved');
    if (action === 'reject') setStatusOf(message.id, 'rejected');
    try {
      if (action === 'reject') await d.api.reject(id, message.id, REJECT_REASON);
      else await d.api[action](id, message.id);
    } catch (error) {
      if (chat.selectedId === id) setStatusOf(message.id, before);
      feedback.showError(error);
      return;
    }
    await feedback.attempt(() => reloadMessages(id));
  }

  return {
    messages,
    filter,
    pendingCount,
    approved,
    photoCount,
    visibleMessages,
    queueMessage,
    askedNow,
    takeWholeList,
    dropQueued,
    reset,
    moderate,
  };
});
