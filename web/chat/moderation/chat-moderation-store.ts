import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import type { ChatMessage } from '../client/chat-records';
import { readChatMessages } from '../client/chat-session';
import { photoCountOf } from '../export/chat-exports';
import type { MessageFilter } from './chat-labels';
import { Arrivals } from './arrivals';
import { HELD_MESSAGES, upsertMessages } from './chat-lists';
import { FLOOD_TEXT, floodWatch } from './flood-watch';
import { useChatFeedbackStore } from './chat-feedback-store';
import { useSelectedChatStore } from './selected-chat-store';

export type ModerationAction = 'approve' | 'approveShow' | 'reject' | 'highlight';

/** New messages a second past which the newest held turn over within a minute, before anyone could moderate them. */
export const FLOOD_PER_SECOND = Math.ceil(HELD_MESSAGES / 60);
const REJECT_REASON = 'Отклонено оператором';
/** The least time between two batches of pushed messages. */
export const BATCH_GAP_MS = 100;

/** The messages of the selected chat, as pushed and as asked for, and the operator's verdicts on them. */
export const useChatModerationStore = defineStore('chat-moderation', () => {
  const chat = useSelectedChatStore();
  const feedback = useChatFeedbackStore();

  const messages = shallowRef<ChatMessage[]>([]);
  const filter = ref<MessageFilter>('pending');
  // The chat whose messages the panel held only in part: it left out older ones than it keeps.
  const cutFrom = ref<number | null>(null);

  const pendingCount = computed(() => messages.value.filter((m) => m.status === 'pending').length);
  const approved = computed(() => messages.value.filter((m) => m.status === 'approved'));
  const photoCount = computed(() => photoCountOf(messages.value));
  const visibleMessages = computed(() => messages.value.filter((m) => m.status === filter.value));
  /** The chat has more messages than the panel holds. */
  const more = computed(
    () =>
      (cutFrom.value !== null && cutFrom.value === chat.selectedId) ||
      Number(chat.selected?.messagesCount) > HELD_MESSAGES,
  );

  // Pushed messages wait for a frame and are drawn together, so a crowd writing at once costs one
  // drawing a batch, not one a message. Each is numbered as it arrives, so a whole list asked for
  // later drops what was pushed before it was asked for and is older than the list.
  const arrivals = new Arrivals(HELD_MESSAGES);
  // Kept for the console's whole life: leaving the panel and coming back mid-flood says nothing new.
  const flood = floodWatch({ perSecond: FLOOD_PER_SECOND });

  function hold({ list, cut }: { list: ChatMessage[]; cut: boolean }): void {
    if (cut) cutFrom.value = chat.selectedId;
    messages.value = list;
  }

  let lastBatchAt = -Infinity;

  function queueMessage(message: ChatMessage): void {
    if (arrivals.add(message)) chat.mountedDeps()?.nextFrame(atFrame);
  }

  // Under a flood each batch costs the page a pass over every message held and a drawing: they
  // come no closer together than BATCH_GAP_MS, leaving the page time for the operator's own work.
  function atFrame(at: number): void {
    if (at - lastBatchAt < BATCH_GAP_MS) {
      chat.mountedDeps()?.nextFrame(atFrame);
      return;
    }
    lastBatchAt = at;
    flushMessages();
  }

  function flushMessages(): void {
    const incoming = arrivals.take();
    if (incoming.length === 0) return;
    const highest = messages.value[0]?.id ?? 0;
    const fresh = incoming.reduce((n, m) => (m.id > highest ? n + 1 : n), 0);
    hold(upsertMessages(messages.value, incoming));
    const d = chat.mountedDeps();
    if (d && flood.note(fresh, d.now().getTime())) {
      d.log(FLOOD_TEXT);
      feedback.showNotice(FLOOD_TEXT);
    }
  }

  /** The mark to hand to `takeWholeList` for a list asked for now. */
  const askedNow = () => arrivals.mark;

  /**
   * A list the service answered; one that did not fill the limit holds the whole chat. What it left
   * out is named until the next list comes.
   */
  function takeWholeList(answer: unknown, askedAt: number): void {
    const { records: list, named } = readChatMessages(answer);
    feedback.noteFaults('messages', named);
    arrivals.dropUpTo(askedAt);
    if (!Array.isArray(answer) || answer.length < HELD_MESSAGES) cutFrom.value = null;
    hold(upsertMessages([], list));
  }

  function dropQueued(): void {
    arrivals.clear();
  }

  function reset(): void {
    messages.value = [];
    filter.value = 'pending';
    cutFrom.value = null;
  }

  async function reloadMessages(id: number): Promise<void> {
    const askedAt = arrivals.mark;
    const list = await chat.need().api!.listMessages(id, 'all', HELD_MESSAGES);
    if (chat.selectedId === id) takeWholeList(list?.data, askedAt);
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
    more,
    queueMessage,
    askedNow,
    takeWholeList,
    dropQueued,
    reset,
    moderate,
  };
});
