import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { chatQrAddress } from '../client/chat-api';
import { initialScreenState, type ChatScreenState, type ChatSession } from '../client/chat-records';
import { httpAddress } from '../client/safe-address';
import type { ConnectionView } from './chat-labels';
import type { ChatPanelDeps } from './chat-panel-deps';
import { useChatFeedbackStore } from './chat-feedback-store';

const isScreenState = (value: unknown): value is ChatScreenState =>
  value !== null &&
  typeof value === 'object' &&
  typeof (value as ChatScreenState).mode === 'string' &&
  Number.isFinite((value as ChatScreenState).revision);

/** How the chat shown is fetched again; the chat list fills it in, since a load reaches every part of the panel. */
export interface ChatReloads {
  /** The chat record, its messages, participants and settings. */
  chat(id: number): Promise<void>;
  /** The list of chats, then the chat itself while it is still the one selected. */
  all(id: number): Promise<void>;
}

/**
 * The chat the operator works on, and the panel's outside world while it is shown. Every other part
 * of the panel checks its answers against `selectedId`, so a late answer of a chat that was left
 * never lands in the one now shown.
 */
export const useSelectedChatStore = defineStore('chat-selected', () => {
  const feedback = useChatFeedbackStore();
  let deps: ChatPanelDeps | null = null;
  let reloads: ChatReloads | null = null;

  const baseUrl = ref('');
  const hasClient = ref(false);
  const selectedId = ref<number | null>(null);
  const selected = shallowRef<ChatSession | null>(null);
  const screen = shallowRef<ChatScreenState>(initialScreenState());
  const connection = ref<ConnectionView>('offline');
  const guestUrl = ref('');
  const qrUrl = ref<string | null>(null);
  const qrFailed = ref(false);

  const running = computed(() => selected.value?.status === 'live' || selected.value?.status === 'paused');
  const moderationOff = computed(() => selected.value?.moderation === 'off');

  function need(): ChatPanelDeps {
    if (!deps) throw new Error('chat panel not mounted');
    return deps;
  }

  /** The outside world the panel is mounted on; an answer lands only while it is the one that was asked. */
  const mountedDeps = (): ChatPanelDeps | null => deps;

  function attach(given: ChatPanelDeps, nextReloads: ChatReloads): void {
    deps = given;
    reloads = nextReloads;
    baseUrl.value = given.baseUrl;
    hasClient.value = given.baseUrl !== '' && given.api !== null;
  }

  function detach(): void {
    deps = null;
    reloads = null;
  }

  function reset(): void {
    selectedId.value = null;
    selected.value = null;
    screen.value = initialScreenState();
    connection.value = 'offline';
    guestUrl.value = '';
    qrUrl.value = null;
    qrFailed.value = false;
  }

  /** Shows a chat record just fetched. */
  function show(chat: ChatSession): void {
    selected.value = chat;
    screen.value = isScreenState(chat.screen) ? chat.screen : initialScreenState();
    guestUrl.value = typeof chat.guestUrl === 'string' ? chat.guestUrl : '';
    qrUrl.value = httpAddress(chatQrAddress(need().baseUrl, String(chat.publicCode ?? '')));
    qrFailed.value = false;
  }

  async function changeStatus(status: 'live' | 'paused' | 'finished'): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api) return;
    await feedback.attempt(async () => {
      await d.api!.setStatus(id, status);
      feedback.showNotice(
        status === 'live'
          ? 'Чат запущен — гости могут писать'
          : status === 'paused'
            ? 'Приём сообщений приостановлен'
            : 'Чат завершён',
      );
      await reloads?.all(id);
    });
  }

  const start = () => changeStatus('live');
  const togglePause = () => changeStatus(selected.value?.status === 'paused' ? 'live' : 'paused');

  async function stopChat(): Promise<void> {
    const yes = await need().askConfirm(
      'Остановить чат? Гости больше не смогут писать, а на экране появится «Было здорово!». Переписку и фото можно будет скачать во вкладке «Экспорт».',
      { okLabel: 'Остановить', cancelLabel: 'Отмена', danger: true },
    );
    if (yes) await changeStatus('finished');
  }

  async function showOnScreen(what: 'wall' | 'qr'): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api || !running.value) return;
    await feedback.attempt(async () => {
      await (what === 'wall' ? d.api!.screenWall(id) : d.api!.screenClear(id));
      feedback.showNotice(what === 'wall' ? 'На экране — лента сообщений' : 'На экране — QR и приглашение');
      if (selectedId.value === id) await reloads?.chat(id);
    });
  }

  async function copyGuestLink(): Promise<void> {
    try {
      await need().copyText(guestUrl.value);
      feedback.showNotice('Ссылка скопирована');
    } catch {
      feedback.showErrorText('Не удалось скопировать ссылку', { sticky: true });
    }
  }

  return {
    baseUrl,
    hasClient,
    selectedId,
    selected,
    screen,
    connection,
    guestUrl,
    qrUrl,
    qrFailed,
    running,
    moderationOff,
    need,
    mountedDeps,
    attach,
    detach,
    reset,
    show,
    reloadAll: (id: number) => reloads?.all(id) ?? Promise.resolve(),
    start,
    togglePause,
    stopChat,
    showOnScreen,
    copyGuestLink,
  };
});
