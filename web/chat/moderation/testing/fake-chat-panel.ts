import { vi } from 'vitest';
import type { ChatSessionUpdate } from '../../client/chat-api';
import type { ChatMessage, ChatParticipant, ChatSession } from '../../client/chat-records';
import type { RealtimeChatHandlers } from '../../client/realtime-client';
import type { ChatPanelApi, ChatPanelDeps } from '../chat-panel-deps';

export const BASE = 'https://svc.test/api/v1';
export const TOKEN = 'operator-token';
/** A frame of the fake page, on the fake clock. */
export const FRAME_MS = 16;

export const session = (id: number, extra: Partial<ChatSession> = {}): ChatSession => ({
  id,
  title: `Чат ${id}`,
  publicCode: `c${id}`,
  status: 'live',
  messagesCount: 0,
  screen: { mode: 'welcome_qr', revision: 3, payload: null },
  guestUrl: `https://chat.test/c/c${id}`,
  moderation: 'manual',
  maxMessageLength: 500,
  ...extra,
});

export const message = (id: number, status = 'pending', extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  status,
  isPublic: status === 'approved',
  body: `сообщение ${id}`,
  participant: { name: `Гость ${id}` },
  createdAt: '2026-06-20T18:05:00Z',
  ...extra,
});

export const person = (id: number, extra: Partial<ChatParticipant> = {}): ChatParticipant => ({
  id,
  name: `Гость ${id}`,
  bannedAt: null,
  bannedReason: null,
  messageCount: 1,
  ...extra,
});

/** The service as the panel sees it: chats with their messages and participants, each call recorded. */
export function fakeService(
  chats: ChatSession[] = [],
  data: Record<number, { messages?: ChatMessage[]; participants?: ChatParticipant[] }> = {},
) {
  // Copies: the service changes its records, and a fixture shared by tests must not change with them.
  const state = { chats: structuredClone(chats), data: structuredClone(data) };
  const reply = <T>(value: T) => Promise.resolve({ data: value });
  const ok = () => Promise.resolve();
  const mark = (status: string) => (id: number, mid: number) => {
    const found = state.data[id]?.messages?.find((m) => m.id === mid);
    if (found) found.status = status;
    return ok();
  };
  const api = {
    listSessions: vi.fn(() => reply(state.chats)),
    createSession: vi.fn(({ title }: { title: string }) => {
      const created = session(state.chats.length + 100, { title, status: 'draft' });
      state.chats.push(created);
      return reply(created);
    }),
    getSession: vi.fn((id: number) => reply(state.chats.find((c) => c.id === id)!)),
    updateSession: vi.fn((_id: number, _fields: ChatSessionUpdate) => ok()),
    setStatus: vi.fn(ok),
    // As the service: the filter's messages, and with a limit the newest that many of them.
    listMessages: vi.fn((id: number, filter = 'all', limit?: number) => {
      const all = (state.data[id]?.messages ?? []).filter((m) => filter === 'all' || m?.status === filter);
      const idOf = (m: ChatMessage | null) => Number(m?.id) || 0;
      return reply(limit === undefined ? all : [...all].sort((a, b) => idOf(a) - idOf(b)).slice(-limit));
    }),
    approve: vi.fn(mark('approved')),
    approveShow: vi.fn(mark('approved')),
    reject: vi.fn(mark('rejected')),
    highlight: vi.fn(ok),
    screenWall: vi.fn(ok),
    screenClear: vi.fn(ok),
    listParticipants: vi.fn((id: number) => reply(state.data[id]?.participants ?? [])),
    blockParticipant: vi.fn(ok),
    unblockParticipant: vi.fn(ok),
    exportCsv: vi.fn(() => Promise.resolve(new Blob(['a;b']))),
    exportPhotos: vi.fn(() => Promise.resolve(new Blob(['PK']))),
  } satisfies Record<keyof ChatPanelApi, unknown>;
  return { api, state };
}

export function fakeRealtime() {
  const calls: Array<[string, ...unknown[]]> = [];
  let handlers: RealtimeChatHandlers = {};
  let poller: (() => Promise<unknown>) | null = null;
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      void calls.push([name, ...args]);
  const client = {
    configure: vi.fn(record('configure')),
    subscribeModeration: vi.fn(record('subscribeModeration')),
    setModerationPoller: vi.fn((p: { moderatorQueue(): Promise<unknown>; limit?: number }) => {
      poller = () => p.moderatorQueue();
      calls.push(['setModerationPoller', p.limit]);
    }),
    setInitialModerationId: vi.fn(record('setInitialModerationId')),
    setInitialScreenRevision: vi.fn(record('setInitialScreenRevision')),
    start: vi.fn(record('start')),
    check: vi.fn(record('check')),
    stop: vi.fn(record('stop')),
  };
  return {
    client,
    calls,
    get handlers() {
      return handlers;
    },
    poll: () => poller?.(),
    create: (given: RealtimeChatHandlers) => {
      handlers = given;
      return client;
    },
  };
}

export interface FakePanelOptions {
  chats?: ChatSession[];
  data?: Record<number, { messages?: ChatMessage[]; participants?: ChatParticipant[] }>;
  token?: string | null;
  baseUrl?: string;
  stored?: Record<string, string>;
  confirm?: boolean;
}

export function fakePanelDeps(options: FakePanelOptions = {}) {
  const service = fakeService(options.chats, options.data);
  const realtime = fakeRealtime();
  const stored = new Map(Object.entries(options.stored ?? {}));
  const copied: string[] = [];
  const logged: string[] = [];
  const saved: Array<{ fileName: string; filterName: string; filterExt: string }> = [];
  const askConfirm = vi.fn(async () => options.confirm ?? true);
  const saveFile = vi.fn(async (file: { fileName: string; filterName: string; filterExt: string }) => {
    saved.push({ fileName: file.fileName, filterName: file.filterName, filterExt: file.filterExt });
    return true;
  });
  const deps: ChatPanelDeps = {
    baseUrl: options.baseUrl ?? BASE,
    api: service.api,
    token: async () => (options.token === undefined ? TOKEN : options.token),
    createRealtime: realtime.create,
    realtimeConfig: () => ({
      host: 'push.test',
      port: 6001,
      scheme: 'http',
      key: 'k',
      authEndpoint: `${BASE}/broadcasting/auth`,
    }),
    askConfirm,
    copyText: vi.fn(async (text: string) => void copied.push(text)),
    storage: { getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => void stored.set(key, value) },
    now: () => new Date('2026-06-20T19:07:00Z'),
    setTimeout: (run, ms) => setTimeout(run, ms),
    nextFrame: (run) => setTimeout(() => run(Date.now()), FRAME_MS),
    log: (text) => void logged.push(text),
    exports: { save: saveFile, loadPdfBuilder: async () => async () => new Uint8Array([37, 80, 68, 70]) },
  };
  return { deps, ...service, realtime, stored, copied, logged, saved, askConfirm, saveFile };
}
