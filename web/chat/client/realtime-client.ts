import { watchAnswer } from '../../core/api/answer-deadline';
import { readBodyWithin } from '../../core/bounded-body';
import { chatMessagesOf, readChatMessage } from './chat-message';
import type { ChatMessage, ChatScreenState, DataReply } from './chat-records';
import { isGuestMessage, PushedFrames } from './pushed-frames';
import { ShedWatch } from './shed-watch';
import {
  ACTIVITY_TIMEOUT_MS,
  AUTH_WAIT_MS,
  HANDSHAKE_WAIT_MS,
  PONG_WAIT_MS,
  activityTimeoutMs,
  protocolQuery,
  refusalAction,
  type RefusalAction,
} from './push-protocol';

export interface RealtimeChatConfig {
  host: string;
  port?: number;
  scheme?: string;
  key: string;
  path?: string;
  authEndpoint?: string;
}

/** "offline": the service refused the client for good; only the poll keeps the page current. */
export type ConnectionState = 'reconnecting' | 'online' | 'offline';

export interface RealtimeChatHandlers {
  onScreen?: (screen: ChatScreenState) => void;
  onStatusChanged?: (status: string) => void;
  onPublicMessage?: (message: ChatMessage) => void;
  onModerationMessage?: (message: ChatMessage) => void;
  onConnectionState?: (state: ConnectionState) => void;
}

export interface PublicPoller {
  feed(code: string, afterId?: number): Promise<DataReply<ChatMessage[]>>;
  publicState(code: string): Promise<DataReply<ChatScreenState>>;
}

export interface ModerationPoller {
  moderatorQueue(): Promise<DataReply<ChatMessage[]>>;
  /** The most messages the queue answers with, its newest; none: it answers the whole queue. */
  limit?: number;
}

/** The part of a WebSocket the client uses; tests hand in a fake. */
export interface SocketLike {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  send(data: string): void;
  close(): void;
}

export type SocketFactory = (url: string) => SocketLike;

export interface RealtimeChatClientOptions {
  handlers?: RealtimeChatHandlers;
  createSocket?: SocketFactory;
  fetchImpl?: typeof fetch;
  /** How long a ping may go unanswered; tests shorten it. */
  pongWaitMs?: number;
  /** How long a socket may take to be established, and an authorisation to be answered. */
  handshakeWaitMs?: number;
  authWaitMs?: number;
  /** The most pushed messages the page can use at once: older ones not read yet are let go unread. */
  keepPushed?: number;
  /** Runs `run` once before the page's next frame; tests hand in their own frames. */
  nextFrame?: (run: () => void) => unknown;
  /**
   * Past this many guests' messages pushed within a second, the client leaves the moderation channel
   * and keeps to polling its queue until a poll finds fewer again; none: it always listens.
   */
  shedPerSecond?: number;
}

const OPEN = 1;
const KEEP_PUSHED = 5000;
const FULL_POLL_EVERY = 12;
const RETRY_BASE_MS = 1000;
const RETRY_MAX_MS = 15000;
/** A chat event is a few kilobytes; anything far larger is not read at all. */
export const MAX_FRAME_CHARS = 256 * 1024;
/** An authorisation answer holds one signature. */
const MAX_AUTH_ANSWER_BYTES = 64 * 1024;

export const publicChannel = (code: string) => `public-chat.${code}`;
export const moderationChannel = (sessionId: number) => `private-chat.moderation.${sessionId}`;
const isPrivate = (name: string) => name.startsWith('private-');

function pageFrame(run: () => void): unknown {
  return typeof requestAnimationFrame === 'function' ? requestAnimationFrame(run) : setTimeout(run, 16);
}

function pageSocket(url: string): SocketLike {
  const Socket = (globalThis as { WebSocket?: new (url: string) => SocketLike }).WebSocket;
  if (!Socket) throw new Error('WebSocket недоступен');
  return new Socket(url);
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};
}

function eventData(data: unknown): Record<string, unknown> {
  if (typeof data !== 'string') return record(data);
  try {
    return record(JSON.parse(data));
  } catch {
    return {};
  }
}

const isScreen = (value: unknown): value is ChatScreenState =>
  value !== null && typeof value === 'object' && typeof (value as { revision?: unknown }).revision === 'number';
const highestId = (messages: ChatMessage[]) =>
  messages.reduce((top, m) => (typeof m.id === 'number' && m.id > top ? m.id : top), 0);

/**
 * Keeps a page current with one chat: the push service's socket for speed, a poll of the online
 * service beside it so the page stays right while the socket is down, refused or late.
 */
export class RealtimeChatClient {
  private socket: SocketLike | null = null;
  private closed = false;
  private retries = 0;
  /** The count before the last open: an open the service refuses at once is no success. */
  private retriesBeforeOpen = 0;
  private refused = false;
  private established = false;
  private activityMs = ACTIVITY_TIMEOUT_MS;
  private activityTimer: ReturnType<typeof setTimeout> | null = null;
  /** When the current socket's last frame came, on the monotonic clock. */
  private lastFrameAt = 0;
  private pongTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly pongWaitMs: number;
  private handshakeTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly handshakeWaitMs: number;
  private readonly authWaitMs: number;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private pollTimer: ReturnType<typeof setInterval> | null = null;
  private pollMs = 5000;
  private pollCount = 0;
  private options: RealtimeChatConfig | null = null;
  private readonly handlers: RealtimeChatHandlers;
  private readonly createSocket: SocketFactory;
  private readonly fetchImpl: typeof fetch;
  private subscriptions: string[] = [];
  private moderation: { sessionId: number; token: string } | null = null;
  private socketId = '';
  private lastScreenRevision = 0;
  private lastPublicFeedId = 0;
  private lastModerationId = 0;
  private moderationStatus = new Map<number, string>();
  private publicCode: string | null = null;
  private poller: PublicPoller | null = null;
  private moderationPoller: ModerationPoller | null = null;
  private readonly pushed: PushedFrames;
  private readonly nextFrame: (run: () => void) => unknown;
  private frameAsked = false;
  private readonly shed: ShedWatch | null;

  constructor({
    handlers = {},
    createSocket = pageSocket,
    fetchImpl,
    pongWaitMs = PONG_WAIT_MS,
    handshakeWaitMs = HANDSHAKE_WAIT_MS,
    authWaitMs = AUTH_WAIT_MS,
    keepPushed = KEEP_PUSHED,
    nextFrame = pageFrame,
    shedPerSecond,
  }: RealtimeChatClientOptions = {}) {
    this.handlers = handlers;
    this.shed = shedPerSecond === undefined ? null : new ShedWatch(shedPerSecond);
    this.pushed = new PushedFrames(keepPushed);
    this.nextFrame = nextFrame;
    this.pongWaitMs = pongWaitMs;
    this.handshakeWaitMs = handshakeWaitMs;
    this.authWaitMs = authWaitMs;
    this.createSocket = createSocket;
    this.fetchImpl = fetchImpl ?? ((input, init) => fetch(input, init));
  }

  configure(options: RealtimeChatConfig | null, pollMs = 5000): void {
    this.options = options;
    this.pollMs = pollMs;
  }

  /**
   * Following another chat leaves the earlier one's channel: otherwise its messages would keep
   * arriving and land in the list of the chat now selected.
   */
  subscribeModeration(sessionId: number, token: string): void {
    const previous = this.moderation;
    this.moderation = { sessionId, token };
    if (previous && previous.sessionId !== sessionId) {
      this.removeSubscription(moderationChannel(previous.sessionId));
      // Another chat is listened to from the start, whatever the one left was sending.
      this.shed?.reset();
    }
    if (!this.shed?.shedding) this.addSubscription(moderationChannel(sessionId));
  }

  subscribePublic(code: string): void {
    this.addSubscription(publicChannel(code));
  }

  addSubscription(name: string): void {
    if (this.subscriptions.includes(name)) return;
    this.subscriptions.push(name);
    if (this.isOpen()) this.subscribe(name);
  }

  private removeSubscription(name: string): void {
    if (!this.subscriptions.includes(name)) return;
    this.subscriptions = this.subscriptions.filter((s) => s !== name);
    this.send({ event: 'pusher:unsubscribe', data: { channel: name } });
  }

  setInitialScreenRevision(revision: number): void {
    this.lastScreenRevision = revision;
  }

  setInitialPublicFeedId(id: number): void {
    this.lastPublicFeedId = id;
  }

  setInitialModerationId(id: number): void {
    this.lastModerationId = id;
  }

  setPublicCode(code: string): void {
    this.publicCode = code;
  }

  setPoller(poller: PublicPoller): void {
    this.poller = poller;
  }

  setModerationPoller(poller: ModerationPoller): void {
    this.moderationPoller = poller;
    this.moderationStatus = new Map();
  }

  start(): void {
    if (this.closed) return;
    this.refused = false;
    if (this.options) this.connect();
    if (this.pollTimer !== null) clearInterval(this.pollTimer);
    this.pollTimer = setInterval(() => void this.poll(false), this.pollMs);
  }

  check(): void {
    void this.poll(true);
  }

  stop(): void {
    this.closed = true;
    this.pushed.take();
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    if (this.pollTimer !== null) clearInterval(this.pollTimer);
    this.retryTimer = null;
    this.pollTimer = null;
    this.dropSocket();
  }

  wsUrl(): string {
    const o = this.options;
    if (!o) return '';
    const scheme = o.scheme === 'https' ? 'wss' : 'ws';
    const port = o.port ? `:${o.port}` : '';
    return `${scheme}://${o.host}${port}/app/${o.key}${o.path ?? ''}${protocolQuery()}`;
  }

  private isOpen(): boolean {
    return this.socket !== null && this.socket.readyState === OPEN;
  }

  private report(state: ConnectionState): void {
    this.call(() => this.handlers.onConnectionState?.(state));
  }

  private call(handler: () => void): void {
    try {
      handler();
    } catch {
      // A failing handler must not stop the socket or the poll.
    }
  }

  private connect(): void {
    if (this.closed || this.refused || this.isOpen()) return;
    this.report('reconnecting');
    this.stopHandshakeWait();
    this.socketId = '';
    this.established = false;
    this.activityMs = ACTIVITY_TIMEOUT_MS;
    this.stopWatch();
    let socket: SocketLike;
    try {
      socket = this.createSocket(this.wsUrl());
    } catch {
      this.socket = null;
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    this.handshakeTimer = setTimeout(() => {
      this.handshakeTimer = null;
      // A socket that never opens, or opens and never names its connection, is as good as none.
      this.dropSocket();
      this.scheduleReconnect();
    }, this.handshakeWaitMs);
    // Events of a socket that has been replaced or stopped say nothing about the current one.
    const current = () => this.socket === socket;
    socket.onopen = () => current() && this.opened();
    socket.onmessage = (event) => current() && this.frame(event.data);
    socket.onerror = () => current() && this.scheduleReconnect();
    socket.onclose = (event) => current() && this.socketClosed(record(event).code);
  }

  /** The liveness timers belong to one socket and end with it. */
  private stopWatch(): void {
    if (this.activityTimer !== null) clearTimeout(this.activityTimer);
    if (this.pongTimer !== null) clearTimeout(this.pongTimer);
    this.activityTimer = null;
    this.pongTimer = null;
  }

  private stopHandshakeWait(): void {
    if (this.handshakeTimer !== null) clearTimeout(this.handshakeTimer);
    this.handshakeTimer = null;
  }

  /** Forgets the socket first, so that its own close event says nothing about the next one. */
  private dropSocket(): void {
    this.stopWatch();
    this.stopHandshakeWait();
    const socket = this.socket;
    this.socket = null;
    try {
      socket?.close();
    } catch {
      // A socket that cannot close is forgotten all the same.
    }
  }

  private socketClosed(code: unknown): void {
    const action = refusalAction(code);
    if (action) return this.refusal(action);
    this.dropSocket();
    this.scheduleReconnect();
  }

  private refusal(action: RefusalAction): void {
    this.dropSocket();
    if (action === 'give-up') {
      this.refused = true;
      if (this.retryTimer !== null) clearTimeout(this.retryTimer);
      this.retryTimer = null;
      this.report('offline');
      return;
    }
    // Only a connection the service had established earns a reconnection without a wait: one it
    // refuses while still opening would otherwise be asked again and again without a pause.
    if (action === 'at-once' && this.established) return this.connect();
    this.retries = Math.max(this.retries, this.retriesBeforeOpen);
    this.scheduleReconnect();
  }

  /**
   * Every frame shows the socket alive; after the service's activity timeout of silence it is
   * pinged. A busy chat brings thousands of frames a second, so a frame only notes its time and the
   * one timer running looks at it when it fires.
   */
  private heard(): void {
    this.lastFrameAt = performance.now();
    if (this.pongTimer !== null) clearTimeout(this.pongTimer);
    this.pongTimer = null;
    if (this.activityTimer === null) this.watchActivity(this.activityMs);
  }

  private watchActivity(waitMs: number): void {
    this.activityTimer = setTimeout(() => {
      this.activityTimer = null;
      const silentMs = performance.now() - this.lastFrameAt;
      if (silentMs < this.activityMs) return this.watchActivity(this.activityMs - silentMs);
      this.send({ event: 'pusher:ping', data: {} });
      this.pongTimer = setTimeout(() => {
        this.pongTimer = null;
        // A socket that does not answer is dead even when no close ever comes.
        this.dropSocket();
        this.scheduleReconnect();
      }, this.pongWaitMs);
    }, waitMs);
  }

  private opened(): void {
    this.retriesBeforeOpen = this.retries;
    this.retries = 0;
    this.heard();
    this.report('online');
    for (const name of this.subscriptions) if (!isPrivate(name)) this.subscribe(name);
    void this.poll(true);
  }

  private scheduleReconnect(): void {
    if (this.closed || this.isOpen()) return;
    this.report('reconnecting');
    this.retries += 1;
    if (this.retryTimer !== null) return;
    const wait = Math.min(RETRY_BASE_MS * 2 ** Math.min(this.retries, 5), RETRY_MAX_MS);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      this.connect();
    }, wait);
  }

  private send(frame: unknown, socket: SocketLike | null = this.socket): void {
    if (!socket) return;
    try {
      socket.send(JSON.stringify(frame));
    } catch {
      // A frame that cannot go is lost; the poll still brings what it carried.
    }
  }

  private subscribe(name: string): void {
    if (!isPrivate(name)) this.send({ event: 'pusher:subscribe', data: { channel: name } });
    else void this.authorise(name);
  }

  private async authorise(name: string): Promise<void> {
    const socket = this.socket;
    const socketId = this.socketId;
    const token = this.moderation?.token;
    const endpoint = this.options?.authEndpoint;
    if (!token || !endpoint || !socketId || !socket) return;
    const watch = watchAnswer({ idleMs: this.authWaitMs, totalMs: this.authWaitMs });
    try {
      const answer = await watch.within(
        this.fetchImpl(endpoint, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
          body: JSON.stringify({ channel_name: name, socket_id: socketId }),
          signal: watch.signal,
        }),
      );
      const body = await readBodyWithin(answer, MAX_AUTH_ANSWER_BYTES, 'ответ авторизации слишком большой', watch);
      const auth = record(JSON.parse(new TextDecoder().decode(body))).auth;
      // The signature is bound to the socket id it was asked for: only that connection may use it,
      // and only while the channel is still wanted.
      const stillAsked = this.socket === socket && this.socketId === socketId && socket.readyState === OPEN;
      if (typeof auth === 'string' && answer.ok && stillAsked && this.subscriptions.includes(name)) {
        this.send({ event: 'pusher:subscribe', data: { channel: name, auth } }, socket);
      }
    } catch {
      // Left unsubscribed until the next connection; the poll carries on meanwhile.
    } finally {
      watch.stop();
    }
  }

  /**
   * A crowd can push messages faster than the page reads them: a guest's message is only put aside,
   * unread, and the newest of those are read together once a frame. Every other frame is read at
   * once, after the messages that came before it, so a verdict never lands before its message.
   */
  private frame(text: unknown): void {
    this.heard();
    if (typeof text !== 'string' || text.length > MAX_FRAME_CHARS) return;
    if (!isGuestMessage(text)) {
      this.readPushed();
      this.read(text);
      return;
    }
    if (this.shed?.pushed(this.lastFrameAt)) this.stopListening();
    this.pushed.add(text);
    if (this.frameAsked) return;
    this.frameAsked = true;
    this.nextFrame(() => {
      this.frameAsked = false;
      this.readPushed();
    });
  }

  /**
   * Guests write faster than the page should take their messages in: the moderation channel is left,
   * what it pushed and was not read yet is let go, and the queue's newest are asked for at once. The
   * poll goes on bringing them until it finds the chat quieter.
   */
  private stopListening(): void {
    if (this.moderation) this.removeSubscription(moderationChannel(this.moderation.sessionId));
    this.pushed.take();
    void this.poll(true);
  }

  private readPushed(): void {
    for (const text of this.pushed.take()) this.read(text);
  }

  private read(text: string): void {
    try {
      const frame = record(JSON.parse(text));
      if (typeof frame.event !== 'string') return;
      this.handleEvent(frame.event, frame.channel, frame.data);
    } catch {
      // An unreadable frame is dropped.
    }
  }

  /**
   * The chat's events the client acts on. The data of an event is JSON inside the frame's JSON: it
   * is read only for these, on a channel followed, so no other frame is parsed twice.
   */
  private readonly chatEvents = new Map<string, (data: Record<string, unknown>) => void>([
    ['MessageCreated', (data) => this.moderationMessage(data.message)],
    ['MessageModerated', (data) => this.moderatedMessage(data)],
    ['MessageRejected', (data) => this.moderatedMessage(data)],
    ['MessageApprovedPublic', (data) => this.approvedPublic(data.message)],
    ['ScreenStateChanged', (data) => this.applyScreen(data.screen)],
    ['ChatStatusChanged', (data) => this.statusChanged(data)],
  ]);

  private handleEvent(event: string, channel: unknown, rawData: unknown): void {
    if (event === 'pusher:ping') {
      this.send({ event: 'pusher:pong', data: {} });
      return;
    }
    if (event === 'pusher:error') {
      const action = refusalAction(eventData(rawData).code);
      if (action) this.refusal(action);
      return;
    }
    if (event === 'pusher:connection_established') {
      const data = eventData(rawData);
      this.stopHandshakeWait();
      this.established = true;
      this.retriesBeforeOpen = 0;
      this.activityMs = activityTimeoutMs(data.activity_timeout);
      // The timer running was set for the default timeout, which the service's may undercut.
      this.stopWatch();
      this.heard();
      this.socketId = String(data.socket_id ?? '');
      this.report('online');
      for (const name of this.subscriptions) if (isPrivate(name)) this.subscribe(name);
      return;
    }
    const act = this.chatEvents.get(event);
    // One chat's events must never land in another's list.
    if (!act || typeof channel !== 'string' || !this.subscriptions.includes(channel)) return;
    act(eventData(rawData));
  }

  private moderationMessage(message: unknown): void {
    const read = readChatMessage(message);
    if (read) this.call(() => this.handlers.onModerationMessage?.(read));
  }

  private moderatedMessage(data: Record<string, unknown>): void {
    this.moderationMessage(data.message);
    this.applyScreen(data.screen);
  }

  /**
   * A published message delivered moves the feed's cursor as a polled one does: after a flood the
   * poll then asks for what came since the newest pushed, not for all that came since its last answer,
   * an answer that grows past any bound while the flood lasts and can never be read.
   */
  private approvedPublic(value: unknown): void {
    const message = readChatMessage(value);
    if (message && message.id && message.status === 'approved' && message.isPublic === true) {
      this.lastPublicFeedId = Math.max(this.lastPublicFeedId, message.id);
      this.call(() => this.handlers.onPublicMessage?.(message));
    }
  }

  private statusChanged(data: Record<string, unknown>): void {
    const screen = data.screen;
    if (isScreen(screen)) {
      // A reopened chat starts its screen over, so a lower revision is the newer state here.
      this.lastScreenRevision = screen.revision;
      this.call(() => this.handlers.onScreen?.(screen));
    }
    const status = data.status;
    if (typeof status === 'string') this.call(() => this.handlers.onStatusChanged?.(status));
  }

  private applyScreen(screen: unknown): void {
    if (!isScreen(screen) || screen.revision <= this.lastScreenRevision) return;
    this.lastScreenRevision = screen.revision;
    this.call(() => this.handlers.onScreen?.(screen));
  }

  private async poll(askedFull: boolean): Promise<void> {
    const full = askedFull || this.pollCount % FULL_POLL_EVERY === 0;
    this.pollCount += 1;
    await Promise.all([this.pollPublic(full), this.pollModeration()]);
  }

  private async pollPublic(full: boolean): Promise<void> {
    const code = this.publicCode;
    const poller = this.poller;
    if (code === null || !poller) return;
    // Compared against the cursor as it stood when the poll began: an answer in any order then
    // neither skips a message nor brings one back, and the cursor only moves up.
    const cursor = this.lastPublicFeedId;
    const wholeFeed = full || cursor === 0;
    const [feed, state] = await Promise.all([
      poller.feed(code, wholeFeed ? undefined : cursor).catch(() => null),
      poller.publicState(code).catch(() => null),
    ]);
    this.applyScreen(state?.data);
    const messages = chatMessagesOf(feed?.data);
    const delivered = wholeFeed ? messages : messages.filter((m) => typeof m.id === 'number' && m.id > cursor);
    this.lastPublicFeedId = Math.max(this.lastPublicFeedId, highestId(delivered));
    for (const message of delivered) this.call(() => this.handlers.onPublicMessage?.(message));
  }

  private async pollModeration(): Promise<void> {
    const poller = this.moderationPoller;
    if (!poller) return;
    const cursor = this.lastModerationId;
    let answer: DataReply<ChatMessage[]>;
    try {
      answer = await poller.moderatorQueue();
    } catch {
      return;
    }
    // A queue asked for before a switch of chats belongs to the chat that was left.
    if (this.moderationPoller !== poller) return;
    const listed: unknown = answer?.data;
    const messages = chatMessagesOf(listed);
    let fresh = 0;
    for (const message of messages) {
      const seen = this.moderationStatus.get(message.id);
      const isNew = message.id > cursor && seen === undefined;
      if (isNew) fresh += 1;
      this.moderationStatus.set(message.id, message.status);
      if (isNew || (seen !== undefined && seen !== message.status))
        this.call(() => this.handlers.onModerationMessage?.(message));
    }
    this.lastModerationId = Math.max(this.lastModerationId, highestId(messages));
    // A queue that filled its limit holds only the newest: one below its lowest has left it for good,
    // and its status is let go, so a chat that outgrows the limit many times keeps no more of them.
    // Any shorter answer (an empty one, one that is no list) says nothing of the messages it lacks.
    const filled = poller.limit !== undefined && Array.isArray(listed) && listed.length >= poller.limit;
    // Only an answer that filled its limit with messages all new may have left more new ones out.
    const cut = filled && fresh >= messages.length;
    if (this.moderation && this.shed?.polled(fresh, cut, performance.now()))
      this.addSubscription(moderationChannel(this.moderation.sessionId));
    if (!filled || messages.length === 0) return;
    const lowest = messages.reduce((low, m) => Math.min(low, m.id), messages[0]!.id);
    for (const id of this.moderationStatus.keys()) if (id < lowest) this.moderationStatus.delete(id);
  }
}
