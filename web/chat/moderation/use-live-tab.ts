import { computed } from 'vue';
import type { ChatMessage } from '../client/chat-records';
import { serviceAddress } from '../client/safe-address';
import { CONNECTION_CHIP, CONNECTION_LINE, FILTERS, screenModeLabel, type MessageFilter } from './chat-labels';
import { useChatListStore } from './chat-list-store';
import { useChatModerationStore, type ModerationAction } from './chat-moderation-store';
import { useChatParticipantsStore } from './chat-participants-store';
import { useChatSettingsStore } from './chat-settings-store';
import { useSelectedChatStore } from './selected-chat-store';
import { HELD_MESSAGES } from './chat-lists';
import { useVirtualRows } from './use-virtual-rows';

export interface MessageActionButton {
  action: ModerationAction;
  label: string;
}

const ACTIONS: Record<string, MessageActionButton[]> = {
  pending: [
    { action: 'approveShow', label: '✓ Одобрить и на экран' },
    { action: 'approve', label: '✓ В ленту' },
    { action: 'reject', label: '✕ Отклонить' },
  ],
  approved: [
    { action: 'highlight', label: '★ Крупно на экран' },
    { action: 'reject', label: '✕ Убрать из ленты' },
  ],
  rejected: [{ action: 'approve', label: '↩ Вернуть в ленту' }],
};

// The message list's look (ChatLiveTab.vue): its highest, the gap between cards, and a card of one line.
const LIST_HEIGHT_PX = 520;
const CARD_GAP_PX = 8;
const CARD_ESTIMATE_PX = 110;

export const actionsOf = (status: string): MessageActionButton[] => ACTIONS[status] ?? [];

export function emptyListText(filter: MessageFilter, moderationOff: boolean): string {
  if (filter === 'approved') return 'Пока никто не написал. Покажите гостям QR-код.';
  if (filter === 'rejected') return 'Отклонённых сообщений нет.';
  return moderationOff
    ? 'Модерация выключена: сообщения публикуются сразу. Откройте «Опубликованные».'
    : 'Новых сообщений нет. Как только гость напишет — оно появится здесь.';
}

export interface ShownPhoto {
  key: number;
  /** An http(s) address, or null for a photo the service no longer has or gave no usable address for. */
  src: string | null;
}

/** Photos as the card shows them; an address of any other scheme is never an image or a link. */
export function photosOf(message: ChatMessage, baseUrl: string): ShownPhoto[] {
  const attachments = Array.isArray(message.attachments) ? message.attachments : [];
  return attachments.map((a, index) => ({
    key: typeof a?.id === 'number' ? a.id : -index - 1,
    src: a?.available === false ? null : serviceAddress(a?.url, baseUrl),
  }));
}

export const messageText = (message: ChatMessage): string => (typeof message.body === 'string' ? message.body : '');

/** The live tab: toolbar, the small copy of the screen, the messages and the side column. */
export function useLiveTab() {
  const chat = useSelectedChatStore();
  const moderation = useChatModerationStore();
  const status = computed(() => String(chat.selected?.status ?? ''));
  const paused = computed(() => status.value === 'paused');
  const ended = computed(() => !chat.running);
  // A chat of thousands draws only the cards in view: the others are room in the list's scroll.
  const messageRows = useVirtualRows({
    items: computed(() => moderation.visibleMessages),
    keyOf: (m: ChatMessage) => m.id,
    estimate: CARD_ESTIMATE_PX,
    gap: CARD_GAP_PX,
    fallbackHeight: LIST_HEIGHT_PX,
  });

  return {
    list: useChatListStore(),
    chat,
    moderation,
    people: useChatParticipantsStore(),
    settings: useChatSettingsStore(),
    filters: FILTERS,
    paused,
    archived: computed(() => status.value === 'archived'),
    wallTitle: computed(() =>
      ended.value ? 'Чат завершён — экран показывает закрытие' : 'Показать на экране ленту сообщений',
    ),
    qrTitle: computed(() =>
      ended.value ? 'Чат завершён — QR уже был на экране' : 'Показать на экране QR и приглашение',
    ),
    chip: computed(() => CONNECTION_CHIP[chat.connection]),
    connectionLine: computed(() => CONNECTION_LINE[chat.connection]),
    modeLabel: computed(() => screenModeLabel(String(chat.screen.mode))),
    emptyText: computed(() => emptyListText(moderation.filter, chat.moderationOff)),
    heldNote: computed(() => (moderation.more ? `Показаны последние ${HELD_MESSAGES} сообщений` : null)),
    messageRows,
    /** The eight newest published, newest first. */
    recent: computed(() => moderation.approved.slice(0, 8)),
    guestLink: computed(() => serviceAddress(chat.guestUrl, chat.baseUrl)),
    photos: (message: ChatMessage) => photosOf(message, chat.baseUrl),
  };
}
