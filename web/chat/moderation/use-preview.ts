import { computed } from 'vue';
import type { ChatMessage } from '../client/chat-records';
import { useChatPanelStore } from './chat-panel-store';
import { previewBackground } from './settings-form';

/** The status in the small copy's corner. */
export function previewStatus(status: string): string {
  if (status === 'paused') return 'Пауза';
  if (status === 'finished' || status === 'archived') return 'Завершён';
  return 'В эфире';
}

/** The three newest published messages, oldest first, as the wall would show its end. */
export const previewMessages = (approvedNewestFirst: readonly ChatMessage[]): ChatMessage[] => approvedNewestFirst.slice(0, 3).reverse();

/** The live tab's small copy of the audience screen, drawn from the settings form as it stands. */
export function usePreview() {
  const store = useChatPanelStore();
  const form = computed(() => store.form);
  return {
    store,
    form,
    background: computed(() => previewBackground(form.value)),
    welcome: computed(() => store.screen.mode === 'welcome_qr'),
    caption: computed(() => (form.value.showQr ? 'Сканируйте QR и пишите' : 'Пишите по ссылке')),
    messages: computed(() => previewMessages(store.approved)),
    status: computed(() => previewStatus(String(store.selected?.status ?? ''))),
  };
}
