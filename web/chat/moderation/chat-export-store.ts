import { defineStore } from 'pinia';
import { ref } from 'vue';
import { runChatExport } from '../export/chat-exports';
import type { ExportKind } from '../export/export-names';
import { useChatFeedbackStore } from './chat-feedback-store';
import { useChatModerationStore } from './chat-moderation-store';
import { useSelectedChatStore } from './selected-chat-store';

/** The selected chat's exports, one at a time. */
export const useChatExportStore = defineStore('chat-export', () => {
  const chat = useSelectedChatStore();
  const moderation = useChatModerationStore();
  const feedback = useChatFeedbackStore();

  const exportRunning = ref<'' | ExportKind>('');

  function reset(): void {
    exportRunning.value = '';
  }

  async function runExport(kind: ExportKind): Promise<void> {
    const d = chat.need();
    const session = chat.selected;
    if (!session || !d.api || exportRunning.value !== '') return;
    exportRunning.value = kind;
    try {
      const notice = await runChatExport(kind, session, moderation.messages, { api: d.api, now: d.now, ...d.exports });
      if (notice) feedback.showNotice(notice);
    } catch (error) {
      feedback.showError(error);
    } finally {
      exportRunning.value = '';
    }
  }

  return { exportRunning, reset, runExport };
});
