import { defineStore } from 'pinia';
import { ref } from 'vue';
import type { ChatSession } from '../client/chat-records';
import { useChatFeedbackStore } from './chat-feedback-store';
import { emptySettingsForm, sessionUpdateOf, settingsFormOf, type SettingsForm } from './settings-form';
import { useSelectedChatStore } from './selected-chat-store';

/** The selected chat's settings as the operator edits them, and their saving. */
export const useChatSettingsStore = defineStore('chat-settings', () => {
  const chat = useSelectedChatStore();
  const feedback = useChatFeedbackStore();

  const form = ref<SettingsForm>(emptySettingsForm());
  const saving = ref(false);

  /** Fills the form from a chat record just fetched. */
  function fill(session: ChatSession): void {
    form.value = settingsFormOf(session);
  }

  function reset(): void {
    form.value = emptySettingsForm();
    saving.value = false;
  }

  async function saveSettings(): Promise<void> {
    const id = chat.selectedId;
    const d = chat.need();
    if (id === null || !d.api || saving.value) return;
    saving.value = true;
    try {
      await d.api.updateSession(id, sessionUpdateOf(form.value));
      feedback.showNotice('Настройки сохранены — экран обновится сам');
      await chat.reloadAll(id);
    } catch (error) {
      feedback.showError(error);
    } finally {
      saving.value = false;
    }
  }

  return { form, saving, fill, reset, saveSettings };
});
