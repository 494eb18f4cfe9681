import { defineStore } from 'pinia';
import { ref, shallowRef } from 'vue';
import type { ChatParticipant } from '../client/chat-records';
import { readParticipants } from '../client/chat-session';
import { useChatFeedbackStore } from './chat-feedback-store';
import { useSelectedChatStore } from './selected-chat-store';

const BLOCK_REASON = 'Заблокирован оператором';

/** The guests of the selected chat, their window and their blocks. */
export const useChatParticipantsStore = defineStore('chat-participants', () => {
  const chat = useSelectedChatStore();
  const feedback = useChatFeedbackStore();

  const participants = shallowRef<ChatParticipant[]>([]);
  const participantsOpen = ref(false);
  const participantsLoading = ref(false);

  /**
   * Takes the service's answer with the list, leaving out what is no participant; gives an entry
   * for each guest whose fields were left out.
   */
  function take(answer: { data?: unknown } | null | undefined): string[] {
    const read = readParticipants(answer?.data);
    participants.value = read.records;
    return read.named;
  }

  function reset(): void {
    participants.value = [];
    participantsOpen.value = false;
    participantsLoading.value = false;
  }

  async function toggleBlock(person: ChatParticipant): Promise<void> {
    const id = chat.selectedId;
    const d = chat.need();
    if (id === null || !d.api) return;
    const blocking = !person.bannedAt;
    const done = await feedback.attempt(() =>
      blocking ? d.api!.blockParticipant(id, person.id, BLOCK_REASON) : d.api!.unblockParticipant(id, person.id),
    );
    if (!done || chat.selectedId !== id) return;
    participants.value = participants.value.map((p) =>
      p.id === person.id
        ? { ...p, bannedAt: blocking ? d.now().toISOString() : null, bannedReason: blocking ? BLOCK_REASON : null }
        : p,
    );
    feedback.showNotice(blocking ? 'Участник заблокирован' : 'Блокировка снята');
  }

  async function openParticipants(): Promise<void> {
    const id = chat.selectedId;
    const d = chat.need();
    if (id === null || !d.api) return;
    participantsOpen.value = true;
    participantsLoading.value = true;
    try {
      const answer = await d.api.listParticipants(id);
      if (chat.selectedId === id) feedback.noteFaults('participants', take(answer));
    } catch (error) {
      feedback.showError(error);
    } finally {
      participantsLoading.value = false;
    }
  }

  return {
    participants,
    participantsOpen,
    participantsLoading,
    take,
    reset,
    toggleBlock,
    openParticipants,
    closeParticipants: () => (participantsOpen.value = false),
  };
});
