import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { chatQrAddress } from '../client/chat-api';
import { chatMessagesOf } from '../client/chat-message';
import { initialScreenState, type ChatMessage, type ChatParticipant, type ChatScreenState, type ChatSession } from '../client/chat-records';
import { httpAddress } from '../client/safe-address';
import { photoCountOf, runChatExport } from '../export/chat-exports';
import type { ExportKind } from '../export/export-names';
import type { ConnectionView, MessageFilter } from './chat-labels';
import type { ChatPanelDeps, ChatPanelRealtime } from './chat-panel-deps';
import { emptySettingsForm, sessionUpdateOf, settingsFormOf, type SettingsForm } from './settings-form';

export type ChatTab = 'live' | 'design' | 'export';
export type ModerationAction = 'approve' | 'approveShow' | 'reject' | 'highlight';

export const ONBOARDED_KEY = 'tarvelo.chat.onboarded.v1';
export const NOTICE_MS = 4000;
export const ERROR_MS = 6000;
export const MERGE_MS = 16;
const REJECT_REASON = 'Отклонено оператором';
const BAD_ANSWER = 'Сервер прислал непонятный ответ';
const BLOCK_REASON = 'Заблокирован оператором';

const byIdHighestFirst = (messages: readonly ChatMessage[]) => [...messages].sort((a, b) => b.id - a.id);
const highestId = (messages: readonly ChatMessage[]) => messages.reduce((top, m) => Math.max(top, m.id), 0);
const listOf = <T>(answer: { data?: unknown } | null | undefined): T[] => (Array.isArray(answer?.data) ? (answer.data as T[]) : []);
/** Records without a numeric id cannot be sorted, acted on or told apart: they are left out. */
// A list from the service may hold anything: a null or a text in it is no record.
const withIds = <T extends { id: unknown }>(items: T[]): T[] =>
  items.filter((item) => typeof item === 'object' && item !== null && typeof item.id === 'number' && Number.isSafeInteger(item.id));

const isScreenState = (value: unknown): value is ChatScreenState =>
  value !== null && typeof value === 'object' && typeof (value as ChatScreenState).mode === 'string' && Number.isFinite((value as ChatScreenState).revision);

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'Ошибка';
}

/** Puts messages in the list in place of their older copies, or as new ones; highest id first. */
export function upsertMessages(messages: readonly ChatMessage[], incoming: readonly ChatMessage[]): ChatMessage[] {
  const byId = new Map(messages.map((m) => [m.id, m]));
  for (const message of incoming) byId.set(message.id, message);
  return byIdHighestFirst([...byId.values()]);
}

/** The chats whose title or public code holds the search text, ignoring case. */
export function visibleChats(chats: readonly ChatSession[], search: string): ChatSession[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return [...chats];
  return chats.filter((c) => String(c.title ?? '').toLowerCase().includes(needle) || String(c.publicCode ?? '').toLowerCase().includes(needle));
}

/**
 * The moderation panel's state over the chat service and one realtime client. `mount` starts it
 * afresh each time the panel is shown; every answer is checked against the chat selected when it
 * was asked for, so a late answer of a chat that was left never lands in the one now shown.
 */
export const useChatPanelStore = defineStore('chat-panel', () => {
  let deps: ChatPanelDeps | null = null;
  let realtime: ChatPanelRealtime | null = null;

  const baseUrl = ref('');
  const hasClient = ref(false);
  const loggedIn = ref(false);
  const chats = shallowRef<ChatSession[]>([]);
  const selectedId = ref<number | null>(null);
  const selected = shallowRef<ChatSession | null>(null);
  const messages = shallowRef<ChatMessage[]>([]);
  const participants = shallowRef<ChatParticipant[]>([]);
  const screen = shallowRef<ChatScreenState>(initialScreenState());
  const connection = ref<ConnectionView>('offline');
  const tab = ref<ChatTab>('live');
  const filter = ref<MessageFilter>('pending');
  const search = ref('');
  const createOpen = ref(false);
  const newTitle = ref('');
  const creating = ref(false);
  const guestUrl = ref('');
  const qrUrl = ref<string | null>(null);
  const qrFailed = ref(false);
  const participantsOpen = ref(false);
  const participantsLoading = ref(false);
  const form = ref<SettingsForm>(emptySettingsForm());
  const saving = ref(false);
  const exportRunning = ref<'' | ExportKind>('');
  const onboardingShown = ref(true);
  const errorText = ref<string | null>(null);
  const noticeText = ref<string | null>(null);

  const pendingCount = computed(() => messages.value.filter((m) => m.status === 'pending').length);
  const approved = computed(() => messages.value.filter((m) => m.status === 'approved'));
  const photoCount = computed(() => photoCountOf(messages.value));
  const running = computed(() => selected.value?.status === 'live' || selected.value?.status === 'paused');
  const moderationOff = computed(() => selected.value?.moderation === 'off');
  const visibleMessages = computed(() => messages.value.filter((m) => m.status === filter.value));
  const shownChats = computed(() => visibleChats(chats.value, search.value));

  const need = () => {
    if (!deps) throw new Error('chat panel not mounted');
    return deps;
  };

  // Each line is cleared by its own timer, even when a newer one was shown meanwhile.
  function showNotice(text: string): void {
    noticeText.value = text;
    deps?.setTimeout(() => (noticeText.value = null), NOTICE_MS);
  }

  /** A sticky error stays until another message takes its place. */
  function showErrorText(text: string, { sticky = false } = {}): void {
    errorText.value = text;
    if (!sticky) deps?.setTimeout(() => (errorText.value = null), ERROR_MS);
  }

  const showError = (error: unknown) => showErrorText(messageOf(error));

  async function attempt(work: () => Promise<void>): Promise<boolean> {
    try {
      await work();
      return true;
    } catch (error) {
      showError(error);
      return false;
    }
  }

  function reset(): void {
    hasClient.value = false;
    loggedIn.value = false;
    chats.value = [];
    selectedId.value = null;
    selected.value = null;
    messages.value = [];
    participants.value = [];
    screen.value = initialScreenState();
    connection.value = 'offline';
    tab.value = 'live';
    filter.value = 'pending';
    search.value = '';
    createOpen.value = false;
    newTitle.value = '';
    creating.value = false;
    guestUrl.value = '';
    qrUrl.value = null;
    qrFailed.value = false;
    participantsOpen.value = false;
    participantsLoading.value = false;
    form.value = emptySettingsForm();
    saving.value = false;
    exportRunning.value = '';
    errorText.value = null;
    noticeText.value = null;
  }

  function readOnboarding(storage: ChatPanelDeps['storage']): boolean {
    try {
      return storage?.getItem(ONBOARDED_KEY) !== '1';
    } catch {
      return true;
    }
  }

  async function mount(given: ChatPanelDeps): Promise<void> {
    unmount();
    deps = given;
    reset();
    onboardingShown.value = readOnboarding(given.storage);
    baseUrl.value = given.baseUrl;
    hasClient.value = given.baseUrl !== '' && given.api !== null;
    if (!hasClient.value) return;
    // What the client reports belongs to the chat it follows: it lands only while that chat is the
    // one shown, so during a switch nothing of the chat left reaches the one loaded.
    const current = () => followed !== null && followed === selected.value?.id;
    realtime = given.createRealtime({
      onModerationMessage: (message) => {
        if (current() && typeof message.id === 'number' && Number.isSafeInteger(message.id)) queueMessage(message);
      },
      onScreen: (next) => {
        if (current()) screen.value = next;
      },
      onStatusChanged: (status) => {
        if (current() && selected.value) selected.value = { ...selected.value, status };
      },
      onConnectionState: (state) => (connection.value = state),
    });
    await attempt(loadChats);
  }

  // A burst of pushed messages (a full poll, a crowd writing at once) is merged and drawn once per
  // short window instead of once per message. Each is numbered as it arrives, so a whole list asked
  // for later drops what was pushed before it was asked for and is older than the list.
  let queued: Array<{ message: ChatMessage; at: number }> = [];
  let arrivals = 0;
  let followed: number | null = null;
  function queueMessage(message: ChatMessage): void {
    queued.push({ message, at: ++arrivals });
    if (queued.length === 1) deps?.setTimeout(flushMessages, MERGE_MS);
  }
  function flushMessages(): void {
    const incoming = queued.map((q) => q.message);
    queued = [];
    if (incoming.length > 0) messages.value = upsertMessages(messages.value, incoming);
  }
  function takeWholeList(list: ChatMessage[], askedAt: number): void {
    queued = queued.filter((q) => q.at > askedAt);
    messages.value = byIdHighestFirst(list);
  }

  function unmount(): void {
    queued = [];
    followed = null;
    realtime?.stop();
    realtime = null;
    deps = null;
  }

  function checkNow(): void {
    realtime?.check();
  }

  async function loadChats(): Promise<void> {
    const d = deps;
    if (!d?.api) return;
    loggedIn.value = (await d.token()) !== null;
    if (!loggedIn.value) {
      chats.value = [];
      return;
    }
    const answer = await d.api.listSessions();
    if (deps === d) chats.value = withIds(listOf<ChatSession>(answer));
  }

  /** Fetches the chat, its messages and its participants; nothing lands once another chat is selected. */
  async function loadChat(id: number): Promise<void> {
    const d = need();
    const api = d.api!;
    const askedAt = arrivals;
    const [session, list, people] = await Promise.all([api.getSession(id), api.listMessages(id, 'all'), api.listParticipants(id)]);
    if (deps !== d || selectedId.value !== id) return;
    const chat = session?.data;
    if (chat === null || typeof chat !== 'object' || chat.id !== id) throw new Error(BAD_ANSWER);
    if (selected.value?.id !== id) queued = [];
    selected.value = chat;
    takeWholeList(chatMessagesOf(list?.data), askedAt);
    participants.value = withIds(listOf<ChatParticipant>(people));
    screen.value = isScreenState(chat.screen) ? chat.screen : initialScreenState();
    guestUrl.value = typeof chat.guestUrl === 'string' ? chat.guestUrl : '';
    qrUrl.value = httpAddress(chatQrAddress(d.baseUrl, String(chat.publicCode ?? '')));
    qrFailed.value = false;
    realtime?.setInitialScreenRevision(screen.value.revision);
    form.value = settingsFormOf(chat);
  }

  async function reloadMessages(id: number): Promise<void> {
    const askedAt = arrivals;
    const list = await need().api!.listMessages(id, 'all');
    if (selectedId.value === id) takeWholeList(chatMessagesOf(list?.data), askedAt);
  }

  async function selectChat(id: number): Promise<void> {
    const d = need();
    if (!d.api) return;
    selectedId.value = id;
    if (!(await attempt(() => loadChat(id)))) {
      // The chat still shown stays the selected one, so the actions act on what the operator sees.
      if (selectedId.value === id && deps === d) selectedId.value = selected.value?.id ?? null;
      return;
    }
    if (selectedId.value !== id || deps !== d) return;
    const token = await d.token();
    if (selectedId.value !== id || !realtime) return;
    realtime.subscribeModeration(id, token ?? '');
    followed = id;
    realtime.setModerationPoller({ moderatorQueue: () => d.api!.listMessages(id, 'all') });
    realtime.setInitialModerationId(highestId(messages.value));
    realtime.configure(d.realtimeConfig());
    realtime.start();
  }

  async function createChat(): Promise<void> {
    const d = need();
    if (!d.api) return;
    if ((await d.token()) === null) {
      showErrorText('Для создания чата нужно войти в аккаунт', { sticky: true });
      return;
    }
    const title = newTitle.value.trim();
    if (title === '' || creating.value) return;
    creating.value = true;
    try {
      const created = await d.api.createSession({ title, moderation: 'manual' });
      await loadChats();
      newTitle.value = '';
      createOpen.value = false;
      showNotice('Чат создан. Запустите его и покажите QR гостям.');
      tab.value = 'live';
      await selectChat(created.data.id);
    } catch (error) {
      showError(error);
    } finally {
      creating.value = false;
    }
  }

  async function reloadAll(id: number): Promise<void> {
    await loadChats();
    if (selectedId.value === id) await loadChat(id);
  }

  async function changeStatus(status: 'live' | 'paused' | 'finished'): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api) return;
    await attempt(async () => {
      await d.api!.setStatus(id, status);
      showNotice(status === 'live' ? 'Чат запущен — гости могут писать' : status === 'paused' ? 'Приём сообщений приостановлен' : 'Чат завершён');
      await reloadAll(id);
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
    await attempt(async () => {
      await (what === 'wall' ? d.api!.screenWall(id) : d.api!.screenClear(id));
      showNotice(what === 'wall' ? 'На экране — лента сообщений' : 'На экране — QR и приглашение');
      if (selectedId.value === id) await loadChat(id);
    });
  }

  function setStatusOf(messageId: number, status: string): void {
    messages.value = messages.value.map((m) => (m.id === messageId ? { ...m, status } : m));
  }

  async function moderate(message: ChatMessage, action: ModerationAction): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api) return;
    const before = message.status;
    if (action === 'approve' || action === 'approveShow') setStatusOf(message.id, 'approved');
    if (action === 'reject') setStatusOf(message.id, 'rejected');
    try {
      if (action === 'reject') await d.api.reject(id, message.id, REJECT_REASON);
      else await d.api[action](id, message.id);
    } catch (error) {
      if (selectedId.value === id) setStatusOf(message.id, before);
      showError(error);
      return;
    }
    await attempt(() => reloadMessages(id));
  }

  async function toggleBlock(person: ChatParticipant): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api) return;
    const blocking = !person.bannedAt;
    const done = await attempt(() => (blocking ? d.api!.blockParticipant(id, person.id, BLOCK_REASON) : d.api!.unblockParticipant(id, person.id)));
    if (!done || selectedId.value !== id) return;
    participants.value = participants.value.map((p) =>
      p.id === person.id ? { ...p, bannedAt: blocking ? d.now().toISOString() : null, bannedReason: blocking ? BLOCK_REASON : null } : p,
    );
    showNotice(blocking ? 'Участник заблокирован' : 'Блокировка снята');
  }

  async function openParticipants(): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api) return;
    participantsOpen.value = true;
    participantsLoading.value = true;
    try {
      const answer = await d.api.listParticipants(id);
      if (selectedId.value === id) participants.value = withIds(listOf<ChatParticipant>(answer));
    } catch (error) {
      showError(error);
    } finally {
      participantsLoading.value = false;
    }
  }

  async function copyGuestLink(): Promise<void> {
    try {
      await need().copyText(guestUrl.value);
      showNotice('Ссылка скопирована');
    } catch {
      showErrorText('Не удалось скопировать ссылку', { sticky: true });
    }
  }

  function dismissOnboarding(): void {
    try {
      need().storage?.setItem(ONBOARDED_KEY, '1');
    } catch {
      // The hint goes away for this visit all the same.
    }
    onboardingShown.value = false;
  }

  async function saveSettings(): Promise<void> {
    const id = selectedId.value;
    const d = need();
    if (id === null || !d.api || saving.value) return;
    saving.value = true;
    try {
      await d.api.updateSession(id, sessionUpdateOf(form.value));
      showNotice('Настройки сохранены — экран обновится сам');
      await reloadAll(id);
    } catch (error) {
      showError(error);
    } finally {
      saving.value = false;
    }
  }

  async function runExport(kind: ExportKind): Promise<void> {
    const d = need();
    const chat = selected.value;
    if (!chat || !d.api || exportRunning.value !== '') return;
    exportRunning.value = kind;
    try {
      const notice = await runChatExport(kind, chat, messages.value, { api: d.api, now: d.now, ...d.exports });
      if (notice) showNotice(notice);
    } catch (error) {
      showError(error);
    } finally {
      exportRunning.value = '';
    }
  }

  return {
    baseUrl,
    hasClient,
    loggedIn,
    chats,
    selectedId,
    selected,
    messages,
    participants,
    screen,
    connection,
    tab,
    filter,
    search,
    createOpen,
    newTitle,
    creating,
    guestUrl,
    qrUrl,
    qrFailed,
    participantsOpen,
    participantsLoading,
    form,
    saving,
    exportRunning,
    onboardingShown,
    errorText,
    noticeText,
    pendingCount,
    approved,
    photoCount,
    running,
    moderationOff,
    visibleMessages,
    shownChats,
    mount,
    unmount,
    checkNow,
    loadChats: () => attempt(loadChats),
    selectChat,
    createChat,
    start,
    togglePause,
    stopChat,
    showOnScreen,
    moderate,
    toggleBlock,
    openParticipants,
    closeParticipants: () => (participantsOpen.value = false),
    copyGuestLink,
    dismissOnboarding,
    saveSettings,
    runExport,
  };
});
