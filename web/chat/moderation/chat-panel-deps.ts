import type { InjectionKey } from 'vue';
import type { ApiClient } from '../../core/api/api-client';
import type { AskConfirm } from '../../core/console-keys';
import { ChatApi } from '../client/chat-api';
import { RealtimeChatClient, type RealtimeChatConfig, type RealtimeChatHandlers } from '../client/realtime-client';
import { operatorRealtimeConfig } from '../client/realtime-settings';
import type { ChatExportDeps } from '../export/chat-exports';
import { HELD_MESSAGES } from './chat-lists';

export type ChatPanelApi = Pick<
  ChatApi,
  | 'listSessions'
  | 'createSession'
  | 'getSession'
  | 'updateSession'
  | 'setStatus'
  | 'listMessages'
  | 'approve'
  | 'approveShow'
  | 'reject'
  | 'highlight'
  | 'screenWall'
  | 'screenClear'
  | 'listParticipants'
  | 'blockParticipant'
  | 'unblockParticipant'
  | 'exportCsv'
  | 'exportPhotos'
>;

export type ChatPanelRealtime = Pick<
  RealtimeChatClient,
  | 'configure'
  | 'subscribeModeration'
  | 'setModerationPoller'
  | 'setInitialModerationId'
  | 'setInitialScreenRevision'
  | 'start'
  | 'check'
  | 'stop'
>;

/** Everything the chat panel reaches outside itself; tests hand in fakes. */
export interface ChatPanelDeps {
  /** The online service's base address; empty in local mode, where the panel has no client. */
  baseUrl: string;
  api: ChatPanelApi | null;
  token(): Promise<string | null>;
  createRealtime(handlers: RealtimeChatHandlers): ChatPanelRealtime;
  realtimeConfig(): RealtimeChatConfig | null;
  askConfirm: AskConfirm;
  copyText(text: string): Promise<void>;
  storage: Pick<Storage, 'getItem' | 'setItem'> | undefined;
  now(): Date;
  setTimeout(run: () => void, ms: number): unknown;
  /** Runs `run` before the page's next frame is drawn, with the frame's time in ms. */
  nextFrame(run: (at: number) => void): unknown;
  /** A line in the console's log, the operator's running record. */
  log(text: string): void;
  exports?: Pick<ChatExportDeps, 'save' | 'loadPdfBuilder'>;
}

/**
 * Past this many new messages a second the panel stops listening to the chat and keeps to its poll:
 * the queue's newest 5000 every 5 s still hold all that comes at this rate, and the page takes it in
 * with room to spare on a busy machine, where a flood ten times as fast outruns it.
 */
const SHED_PER_SECOND = HELD_MESSAGES / 5;

export const CHAT_PANEL_DEPS_KEY: InjectionKey<ChatPanelDeps> = Symbol('chatPanelDeps');

export interface PageChatDepsOptions {
  baseUrl: string;
  serviceClient: ApiClient | null;
  askConfirm: AskConfirm;
  storage: Pick<Storage, 'getItem' | 'setItem'> | undefined;
  log(text: string): void;
}

/** The page's own: the account's token store, the page's clipboard and timers, the built-in push service. */
export function pageChatDeps({ baseUrl, serviceClient, askConfirm, storage, log }: PageChatDepsOptions): ChatPanelDeps {
  const tokens = serviceClient?.tokens;
  return {
    baseUrl: serviceClient ? baseUrl : '',
    api: serviceClient ? new ChatApi({ baseUrl, tokenStore: tokens }) : null,
    token: async () => (serviceClient ? tokens!.getToken(serviceClient.origin) : null),
    createRealtime: (handlers) =>
      new RealtimeChatClient({ handlers, keepPushed: HELD_MESSAGES, shedPerSecond: SHED_PER_SECOND }),
    realtimeConfig: () => operatorRealtimeConfig(baseUrl),
    askConfirm,
    copyText: async (text) => {
      if (!navigator.clipboard) throw new Error('Буфер обмена недоступен');
      await navigator.clipboard.writeText(text);
    },
    storage,
    now: () => new Date(),
    setTimeout: (run, ms) => setTimeout(run, ms),
    nextFrame: (run) => requestAnimationFrame(run),
    log,
  };
}
