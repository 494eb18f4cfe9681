import { computed, nextTick, onMounted, onUnmounted, ref, shallowRef, watch, type Ref } from 'vue';
import { BUILT_IN_API_BASE } from '../../core/api/service-origin';
import { ChatApi, chatQrAddress, siteQrAddress } from '../client/chat-api';
import { chatMessagesOf } from '../client/chat-message';
import { readChatSession } from '../client/chat-session';
import { initialScreenState, type ChatMessage, type ChatScreenState, type ChatSession } from '../client/chat-records';
import { BUILT_IN_GUEST_PAGE } from '../client/chat-sites';
import { RealtimeChatClient, type RealtimeChatConfig, type RealtimeChatHandlers } from '../client/realtime-client';
import { stageRealtimeConfig } from '../client/realtime-settings';
import { httpAddress } from '../client/safe-address';
import { holdMessage, isOnWall, wallOf } from './held-messages';
import { latestLine, linkText, screenBackground, screenTheme, watermarkImage } from './screen-look';

export const CARD_REFRESH_MS = 15000;

export interface ChatScreenOptions {
  block: { publicCode?: unknown };
  /** The online service's base address; absent means the built-in one, empty means none. */
  apiBase?: string;
  guestUrl?: string;
  feedElement?: Ref<HTMLElement | null>;
  makeApi?: (baseUrl: string) => Pick<ChatApi, 'card' | 'feed' | 'publicState'>;
  makeClient?: (
    handlers: RealtimeChatHandlers,
  ) => Pick<
    RealtimeChatClient,
    | 'setPublicCode'
    | 'setPoller'
    | 'setInitialScreenRevision'
    | 'setInitialPublicFeedId'
    | 'configure'
    | 'subscribePublic'
    | 'start'
    | 'check'
    | 'stop'
  >;
  realtimeConfig?: () => RealtimeChatConfig | null;
}

const CLOSED_STATUSES = ['finished', 'archived'];
const trimmed = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** Whether a refreshed card says anything the screen shows differently. */
function cardChanged(held: ChatSession | null, next: ChatSession): boolean {
  if (!held) return true;
  return (
    held.status !== next.status ||
    held.title !== next.title ||
    held.welcomeMessage !== next.welcomeMessage ||
    JSON.stringify(held.theme) !== JSON.stringify(next.theme)
  );
}

/** The audience screen of one chat: what the service says to show, kept current by push and poll. */
export function useChatScreen(options: ChatScreenOptions) {
  const makeApi = options.makeApi ?? ((baseUrl: string) => new ChatApi({ baseUrl }));
  const makeClient = options.makeClient ?? ((handlers: RealtimeChatHandlers) => new RealtimeChatClient({ handlers }));
  const realtimeConfig = options.realtimeConfig ?? (() => stageRealtimeConfig());
  const base = options.apiBase ?? BUILT_IN_API_BASE;
  const code = typeof options.block.publicCode === 'string' ? options.block.publicCode : '';

  const card = shallowRef<ChatSession | null>(null);
  const screen = shallowRef<ChatScreenState>(initialScreenState());
  const messages = shallowRef<ChatMessage[]>([]);
  const loaded = ref(false);
  const failed = ref(false);
  const qrUrl = ref<string | null>(null);
  const qrFailed = ref(false);
  const qrReady = ref(false);
  const siteQrUrl = ref<string | null>(null);
  const siteQrFailed = ref(false);
  const siteQrReady = ref(false);

  const closed = computed(() => CLOSED_STATUSES.includes(card.value?.status ?? ''));
  const mode = computed(() => (closed.value ? 'closed' : screen.value.mode));
  const single = computed(() => {
    const payload = screen.value.payload;
    const id =
      mode.value === 'highlighted_message'
        ? payload?.messageId
        : mode.value === 'question'
          ? payload?.questionId
          : undefined;
    return id === undefined ? null : (messages.value.find((m) => m.id === id) ?? null);
  });
  const wall = computed(() => wallOf(messages.value));
  const latest = computed(() => latestLine(wall.value));
  const title = computed(() => trimmed(card.value?.title) || 'Tarvelo Chat');
  const theme = computed(() => screenTheme(card.value?.theme));
  const welcome = computed(() => trimmed(card.value?.welcomeMessage));
  const live = computed(() => card.value?.status === 'live');
  const paused = computed(() => card.value?.status === 'paused');
  const link = computed(() => linkText(card.value?.guestUrl, options.guestUrl, BUILT_IN_GUEST_PAGE));
  const background = computed(() => screenBackground(theme.value.accent, theme.value.background));
  // The service's title may be anything; the watermark draws text only.
  const watermark = computed(() =>
    watermarkImage(typeof card.value?.title === 'string' ? card.value.title : undefined),
  );

  let disposed = false;
  let client: ReturnType<typeof makeClient> | null = null;
  let refreshTimer: ReturnType<typeof setInterval> | null = null;
  const stopListening: Array<() => void> = [];

  function hold(message: ChatMessage) {
    messages.value = holdMessage(messages.value, message);
  }

  function scrollToEnd() {
    void nextTick(() =>
      requestAnimationFrame(() => {
        const feed = options.feedElement?.value;
        if (feed) feed.scrollTop = feed.scrollHeight;
      }),
    );
  }

  async function refreshCard(api: ReturnType<typeof makeApi>) {
    try {
      const next = readChatSession((await api.card(code)).data);
      if (!disposed && next && cardChanged(card.value, next)) card.value = next;
    } catch {
      // The last picture stays; the next refresh tries again.
    }
  }

  function listen(target: EventTarget, event: string, handler: () => void) {
    target.addEventListener(event, handler);
    stopListening.push(() => target.removeEventListener(event, handler));
  }

  async function mount() {
    if (base === '' || code === '') {
      failed.value = true;
      loaded.value = true;
      return;
    }
    siteQrUrl.value = httpAddress(siteQrAddress(base));
    const api = makeApi(base);
    // A card whose title, code or status is no text is no card: the screen never shows it empty.
    card.value = await api.card(code).then(
      (answer) => readChatSession(answer.data),
      () => null,
    );
    if (!card.value) {
      failed.value = true;
      loaded.value = true;
      return;
    }
    if (disposed) return;
    qrUrl.value = httpAddress(chatQrAddress(base, code));
    qrFailed.value = false;
    if (closed.value) {
      loaded.value = true;
      return;
    }
    try {
      const [state, feed] = await Promise.all([api.publicState(code), api.feed(code)]);
      screen.value = state.data ?? initialScreenState();
      for (const m of chatMessagesOf(feed.data)) if (isOnWall(m)) hold(m);
    } catch {
      failed.value = true;
    }
    if (disposed) return;
    loaded.value = true;
    scrollToEnd();

    client = makeClient({
      onScreen: (next) => {
        screen.value = next;
        failed.value = false;
      },
      onStatusChanged: (status) => {
        if (card.value) card.value = { ...card.value, status };
      },
      onPublicMessage: hold,
    });
    client.setPublicCode(code);
    client.setPoller(api);
    client.setInitialScreenRevision(screen.value.revision);
    client.setInitialPublicFeedId(messages.value.at(-1)?.id ?? 0);
    client.configure(realtimeConfig());
    client.subscribePublic(code);
    client.start();

    refreshTimer = setInterval(() => void refreshCard(api), CARD_REFRESH_MS);
    const wake = () => {
      if (document.visibilityState !== 'visible') return;
      void refreshCard(api);
      client?.check();
    };
    listen(document, 'visibilitychange', wake);
    listen(window, 'pageshow', wake);
    listen(window, 'focus', wake);
  }

  function unmount() {
    disposed = true;
    if (refreshTimer !== null) clearInterval(refreshTimer);
    for (const stop of stopListening.splice(0)) stop();
    client?.stop();
  }

  watch([() => messages.value.at(-1)?.id, () => wall.value.length, mode], scrollToEnd);
  onMounted(() => void mount());
  onUnmounted(unmount);

  return {
    card,
    screen,
    messages,
    loaded,
    failed,
    qrUrl,
    qrFailed,
    qrReady,
    siteQrUrl,
    siteQrFailed,
    siteQrReady,
    closed,
    mode,
    single,
    wall,
    latest,
    title,
    theme,
    welcome,
    live,
    paused,
    link,
    background,
    watermark,
    code,
    scrollToEnd,
  };
}

export type ChatScreen = ReturnType<typeof useChatScreen>;
