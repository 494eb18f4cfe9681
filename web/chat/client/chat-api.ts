import { ApiClient } from '../../core/api/api-client';
import type { TokenStore } from '../../core/api/token-store';
import type { ChatMessage, ChatParticipant, ChatScreenState, ChatSession, ChatTheme, DataReply } from './chat-records';

export interface ChatApiOptions {
  baseUrl: string;
  fetchImpl?: typeof fetch;
  tokenStore?: TokenStore;
}

/** The update request's keys are the service's snake_case ones. */
export interface ChatSessionUpdate {
  title: string;
  welcome_message: string;
  moderation: string;
  allow_questions: boolean;
  max_message_length: number;
  theme: ChatTheme;
}

export type ChatSettableStatus = 'live' | 'paused' | 'finished';
export type ChatMessageFilter = 'all' | 'pending' | 'approved' | 'rejected';

/**
 * Ids come from service records and route selections; written into a path they must stay one
 * number, so "5/../../x" or "5?x" can never change which address is asked.
 */
export function pathId(value: unknown): string {
  const id = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  if (typeof id !== 'number' || !Number.isSafeInteger(id) || id < 0)
    throw new Error(`Некорректный идентификатор: ${String(value)}`);
  return String(id);
}

/** A public code goes into a path as one encoded segment. */
export const pathCode = (code: string): string => encodeURIComponent(code);

/** The address of a chat's QR image; the panel and the stage show it as an image source. */
export const chatQrAddress = (baseUrl: string, code: string): string =>
  `${baseUrl.replace(/\/+$/, '')}/chat/c/${pathCode(code)}/qr`;

/** The service site's QR image, shown on the stage's closing screen. */
export const siteQrAddress = (baseUrl: string): string => `${baseUrl.replace(/\/+$/, '')}/chat/site-qr`;

/** The push service's private-channel authorisation address. */
export const broadcastingAuthAddress = (baseUrl: string): string => `${baseUrl.replace(/\/+$/, '')}/broadcasting/auth`;

const AUTH = { auth: true } as const;

/** The pages' client of the chat interface: one request per operation, nothing cached or retried. */
export class ChatApi {
  readonly client: ApiClient;

  constructor({ baseUrl, fetchImpl, tokenStore }: ChatApiOptions) {
    this.client = new ApiClient({ baseUrl, fetchImpl, tokenStore });
  }

  private chat(id: unknown, rest = ''): string {
    return `/chat/${pathId(id)}${rest}`;
  }

  private message(id: unknown, mid: unknown, action: string): string {
    return this.chat(id, `/messages/${pathId(mid)}/${action}`);
  }

  private async action(path: () => string, body?: unknown): Promise<void> {
    await this.client.post(path(), body, AUTH);
  }

  private async bytes(path: () => string): Promise<Blob> {
    return this.client.get<Blob>(path(), { ...AUTH, responseType: 'blob' });
  }

  async listSessions(): Promise<DataReply<ChatSession[]>> {
    return this.client.get('/chat', AUTH);
  }

  async createSession(fields: { title: string; moderation: string }): Promise<DataReply<ChatSession>> {
    return this.client.post('/chat', { title: fields.title, moderation: fields.moderation }, AUTH);
  }

  async getSession(id: number): Promise<DataReply<ChatSession>> {
    return this.client.get(this.chat(id), AUTH);
  }

  async updateSession(id: number, fields: ChatSessionUpdate): Promise<void> {
    const { title, welcome_message, moderation, allow_questions, max_message_length, theme } = fields;
    return this.action(() => this.chat(id, '?_method=patch'), {
      title,
      welcome_message,
      moderation,
      allow_questions,
      max_message_length,
      theme,
    });
  }

  async setStatus(id: number, status: ChatSettableStatus): Promise<void> {
    return this.action(() => this.chat(id, '/status'), { status });
  }

  /** With a limit, the newest that many; a service that does not know the limit answers them all. */
  async listMessages(id: number, filter: ChatMessageFilter = 'all', limit?: number): Promise<DataReply<ChatMessage[]>> {
    const newest = limit === undefined ? '' : `&limit=${pathId(limit)}`;
    return this.client.get(this.chat(id, `/messages?filter=${encodeURIComponent(filter)}${newest}`), AUTH);
  }

  async approve(id: number, mid: number): Promise<void> {
    return this.action(() => this.message(id, mid, 'approve'));
  }

  async approveShow(id: number, mid: number): Promise<void> {
    return this.action(() => this.message(id, mid, 'approve-show'));
  }

  async reject(id: number, mid: number, reason: string): Promise<void> {
    return this.action(() => this.message(id, mid, 'reject'), { reason });
  }

  async highlight(id: number, mid: number): Promise<void> {
    return this.action(() => this.message(id, mid, 'highlight'));
  }

  async screenWall(id: number): Promise<void> {
    return this.action(() => this.chat(id, '/screen/wall'));
  }

  async screenClear(id: number): Promise<void> {
    return this.action(() => this.chat(id, '/screen/clear'));
  }

  async listParticipants(id: number): Promise<DataReply<ChatParticipant[]>> {
    return this.client.get(this.chat(id, '/participants'), AUTH);
  }

  async blockParticipant(id: number, pid: number, reason: string): Promise<void> {
    return this.action(() => this.chat(id, `/participants/${pathId(pid)}/block`), { reason });
  }

  async unblockParticipant(id: number, pid: number): Promise<void> {
    return this.action(() => this.chat(id, `/participants/${pathId(pid)}/unblock`));
  }

  async exportCsv(id: number): Promise<Blob> {
    return this.bytes(() => this.chat(id, '/export'));
  }

  async exportPhotos(id: number): Promise<Blob> {
    return this.bytes(() => this.chat(id, '/export/photos'));
  }

  async card(code: string): Promise<DataReply<ChatSession>> {
    return this.client.get(`/chat/c/${pathCode(code)}`);
  }

  /**
   * The published messages, after an id when one is given; with a limit, the newest that many of
   * them. A service that does not know the limit answers them all.
   */
  async feed(code: string, afterId?: number, limit?: number): Promise<DataReply<ChatMessage[]>> {
    const query = [afterId ? `after_id=${pathId(afterId)}` : '', limit === undefined ? '' : `limit=${pathId(limit)}`];
    const asked = query.filter((part) => part !== '').join('&');
    return this.client.get(`/chat/c/${pathCode(code)}/messages${asked ? `?${asked}` : ''}`);
  }

  async publicState(code: string): Promise<DataReply<ChatScreenState>> {
    return this.client.get(`/chat/c/${pathCode(code)}/state`);
  }
}
