import { computed } from 'vue';
import type { ChatMessage } from '../client/chat-records';
import { useChatModerationStore } from './chat-moderation-store';
import { useChatSettingsStore } from './chat-settings-store';
import { useSelectedChatStore } from './selected-chat-store';
import { previewBackground } from './settings-form';

/** The status in the small copy's corner. */
export function previewStatus(status: string): string {
  if (status === 'paused') return 'Пауза';
  if (status === 'finished' || status === 'archived') return 'Завершён';
  return 'В эфире';
}

/** The three newest published messages, oldest first, as the wall would show its end. */
export const previewMessages = (approvedNewestFirst: readonly ChatMessage[]): ChatMessage[] =>
  approvedNewestFirst.slice(0, 3).reverse();

/** The live tab's small copy of the audience screen, drawn from the settings form as it stands. */
export function usePreview() {
  const chat = useSelectedChatStore();
  const moderation = useChatModerationStore();
  const settings = useChatSettingsStore();
  const form = computed(() => settings.form);
  return {
    chat,
    form,
    background: computed(() => previewBackground(form.value)),
    welcome: computed(() => chat.screen.mode === 'welcome_qr'),
    caption: computed(() => (form.value.showQr ? 'Сканируйте QR и пишите' : 'Пишите по ссылке')),
    messages: computed(() => previewMessages(moderation.approved)),
    status: computed(() => previewStatus(String(chat.selected?.status ?? ''))),
  };
}
