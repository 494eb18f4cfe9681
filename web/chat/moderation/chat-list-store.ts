import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { fieldFaultsText, type Faults } from '../../core/api/field-faults';
import type { ChatSession } from '../client/chat-records';
import { readChats, readChatSession } from '../client/chat-session';
import type { ChatPanelDeps, ChatPanelRealtime } from './chat-panel-deps';
import { useChatExportStore } from './chat-export-store';
import { useChatFeedbackStore } from './chat-feedback-store';
import { HELD_MESSAGES, highestId, visibleChats } from './chat-lists';
import { useChatModerationStore } from './chat-moderation-store';
import { useChatParticipantsStore } from './chat-participants-store';
import { useChatSettingsStore } from './chat-settings-store';
import { useSelectedChatStore } from './selected-chat-store';

export type ChatTab = 'live' | 'design' | 'export';

export const ONBOARDED_KEY = 'tarvelo.chat.onboarded.v1';
const BAD_ANSWER = 'Сервер прислал непонятный ответ';

function readOnboarding(storage: ChatPanelDeps['storage']): boolean {
  try {
    return storage?.getItem(ONBOARDED_KEY) !== '1';
  } catch {
    return true;
  }
}

/**
 * The moderation panel's life over the chat service and one realtime client: the list of chats,
 * choosing and creating one, and loading the chosen one into every part of the panel. `mount`
 * starts it afresh each time the panel is shown.
 */
export const useChatListStore = defineStore('chat-list', () => {
  const chat = useSelectedChatStore();
  const feedback = useChatFeedbackStore();
  const moderation = useChatModerationStore();
  const people = useChatParticipantsStore();
  const settings = useChatSettingsStore();
  const exports = useChatExportStore();
  let realtime: ChatPanelRealtime | null = null;
  // The chat the realtime client follows.
  let followed: number | null = null;

  const loggedIn = ref(false);
  const chats = shallowRef<ChatSession[]>([]);
  const search = ref('');
  const tab = ref<ChatTab>('live');
  const createOpen = ref(false);
  const newTitle = ref('');
  const creating = ref(false);
  const onboardingShown = ref(true);

  const shownChats = computed(() => visibleChats(chats.value, search.value));

  function reset(): void {
    chat.reset();
    moderation.reset();
    people.reset();
    settings.reset();
    exports.reset();
    feedback.reset();
    loggedIn.value = false;
    chats.value = [];
    tab.value = 'live';
    search.value = '';
    createOpen.value = false;
    newTitle.value = '';
    creating.value = false;
  }

  async function mount(given: ChatPanelDeps): Promise<void> {
    unmount();
    reset();
    chat.attach(given, { chat: loadChat, all: reloadAll });
    feedback.bindTimers(given.setTimeout);
    onboardingShown.value = readOnboarding(given.storage);
    if (!chat.hasClient) return;
    // What the client reports belongs to the chat it follows: it lands only while that chat is the
    // one shown, so during a switch nothing of the chat left reaches the one loaded.
    const current = () => followed !== null && followed === chat.selected?.id;
    realtime = given.createRealtime({
      onModerationMessage: (message) => {
        if (current() && typeof message.id === 'number' && Number.isSafeInteger(message.id))
          moderation.queueMessage(message);
      },
      onScreen: (next) => {
        if (current()) chat.screen = next;
      },
      onStatusChanged: (status) => {
        if (current() && chat.selected) chat.selected = { ...chat.selected, status };
      },
      onConnectionState: (state) => (chat.connection = state),
    });
    await feedback.attempt(loadChats);
  }

  function unmount(): void {
    moderation.dropQueued();
    followed = null;
    realtime?.stop();
    realtime = null;
    chat.detach();
    feedback.bindTimers(null);
  }

  function checkNow(): void {
    realtime?.check();
  }

  async function loadChats(): Promise<void> {
    const d = chat.mountedDeps();
    if (!d?.api) return;
    loggedIn.value = (await d.token()) !== null;
    if (!loggedIn.value) {
      chats.value = [];
      return;
    }
    const answer = await d.api.listSessions();
    if (chat.mountedDeps() !== d) return;
    const read = readChats(answer?.data);
    chats.value = read.records;
    feedback.noteFaults('chats', read.named);
  }

  /** Fetches the chat, its messages and its participants; nothing lands once another chat is selected. */
  async function loadChat(id: number): Promise<void> {
    const d = chat.need();
    const api = d.api!;
    const askedAt = moderation.askedNow();
    const [session, list, participants] = await Promise.all([
      api.getSession(id),
      api.listMessages(id, 'all', HELD_MESSAGES),
      api.listParticipants(id),
    ]);
    if (chat.mountedDeps() !== d || chat.selectedId !== id) return;
    const data: unknown = session?.data;
    if (data === null || typeof data !== 'object' || Array.isArray(data)) throw new Error(BAD_ANSWER);
    const faults: Faults = [];
    const record = readChatSession(data, faults);
    const named = faults.length > 0 ? [`чат ${record ? `«${record.title}»` : id}: ${faults.join(', ')}`] : [];
    if (record === null) throw new Error(fieldFaultsText(named));
    if (record.id !== id) throw new Error(BAD_ANSWER);
    if (chat.selected?.id !== id) moderation.dropQueued();
    chat.show(record);
    feedback.noteFaults('chat', named);
    moderation.takeWholeList(list?.data, askedAt);
    feedback.noteFaults('participants', people.take(participants));
    realtime?.setInitialScreenRevision(chat.screen.revision);
    settings.fill(record);
  }

  async function reloadAll(id: number): Promise<void> {
    await loadChats();
    if (chat.selectedId === id) await loadChat(id);
  }

  async function selectChat(id: number): Promise<void> {
    const d = chat.need();
    if (!d.api) return;
    chat.selectedId = id;
    if (!(await feedback.attempt(() => loadChat(id)))) {
      // The chat still shown stays the selected one, so the actions act on what the operator sees.
      if (chat.selectedId === id && chat.mountedDeps() === d) chat.selectedId = chat.selected?.id ?? null;
      return;
    }
    if (chat.selectedId !== id || chat.mountedDeps() !== d) return;
    const token = await d.token();
    if (chat.selectedId !== id || !realtime) return;
    realtime.subscribeModeration(id, token ?? '');
    followed = id;
    realtime.setModerationPoller({
      moderatorQueue: () => d.api!.listMessages(id, 'all', HELD_MESSAGES),
      limit: HELD_MESSAGES,
    });
    realtime.setInitialModerationId(highestId(moderation.messages));
    realtime.configure(d.realtimeConfig());
    realtime.start();
  }

  async function createChat(): Promise<void> {
    const d = chat.need();
    if (!d.api) return;
    if ((await d.token()) === null) {
      feedback.showErrorText('Для создания чата нужно войти в аккаунт', { sticky: true });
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
      feedback.showNotice('Чат создан. Запустите его и покажите QR гостям.');
      tab.value = 'live';
      await selectChat(created.data.id);
    } catch (error) {
      feedback.showError(error);
    } finally {
      creating.value = false;
    }
  }

  function dismissOnboarding(): void {
    try {
      chat.need().storage?.setItem(ONBOARDED_KEY, '1');
    } catch {
      // The hint goes away for this visit all the same.
    }
    onboardingShown.value = false;
  }

  return {
    loggedIn,
    chats,
    search,
    shownChats,
    tab,
    createOpen,
    newTitle,
    creating,
    onboardingShown,
    mount,
    unmount,
    checkNow,
    loadChats: () => feedback.attempt(loadChats),
    selectChat,
    createChat,
    dismissOnboarding,
  };
});
