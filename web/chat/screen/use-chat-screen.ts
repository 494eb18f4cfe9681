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
import { HELD_LIMIT, holdMessages, isOnWall, wallOf } from './held-messages';
import { latestLine, linkText, screenBackground, screenTheme, watermarkImage } from './screen-look';

export const CARD_REFRESH_MS = 15000;
/** The least time between two changes of the held messages while more keep coming. */
export const WALL_GAP_MS = 500;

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
  /** Runs `run` once before the page's next frame, with the frame's time in ms. */
  nextFrame?: (run: (at: number) => void) => unknown;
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
  const makeClient =
    options.makeClient ??
    ((handlers: RealtimeChatHandlers) => new RealtimeChatClient({ handlers, keepPushed: HELD_LIMIT }));
  const nextFrame = options.nextFrame ?? ((run: (at: number) => void) => requestAnimationFrame(run));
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

  // Messages can come in faster than a wall can change: they wait for a frame and are drawn together,
  // and of those waiting no more than the screen holds are kept. A crowd writing thousands a second
  // changes the wall twice a second, which is more than anyone reads, and leaves the page's thread
  // the time to take in what the socket brings; a message after a quiet while shows at the next frame.
  let arrived: ChatMessage[] = [];
  let frameAsked = false;
  let lastChange = -Infinity;
  function atFrame(at: number) {
    if (disposed) return;
    if (at - lastChange < WALL_GAP_MS) {
      nextFrame(atFrame);
      return;
    }
    frameAsked = false;
    lastChange = at;
    messages.value = holdMessages(messages.value, arrived);
    arrived = [];
  }
  function arrive(message: ChatMessage) {
    arrived.push(message);
    if (arrived.length > 2 * HELD_LIMIT) arrived = holdMessages([], arrived);
    if (frameAsked) return;
    frameAsked = true;
    nextFrame(atFrame);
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
      // The screen holds the newest of the feed alone: a chat of a million messages is asked for no more.
      const [state, feed] = await Promise.all([api.publicState(code), api.feed(code, undefined, HELD_LIMIT)]);
      screen.value = state.data ?? initialScreenState();
      messages.value = holdMessages(messages.value, chatMessagesOf(feed.data).filter(isOnWall));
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
      onPublicMessage: arrive,
    });
    client.setPublicCode(code);
    client.setPoller({
      feed: (feedCode, afterId) => api.feed(feedCode, afterId, HELD_LIMIT),
      publicState: (stateCode) => api.publicState(stateCode),
    });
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
