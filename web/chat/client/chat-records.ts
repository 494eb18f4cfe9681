/** The records every screen of the live chat shares, as the online service sends them. */

export type ChatStatus = 'draft' | 'live' | 'paused' | 'finished' | 'archived';

export type ChatScreenMode =
  'welcome_qr' | 'wall' | 'highlighted_message' | 'question' | 'waiting' | 'closed' | 'fallback';

export interface ChatScreenState {
  mode: ChatScreenMode | string;
  revision: number;
  payload: { messageId?: number; questionId?: number } | null;
}

export interface ChatTheme {
  primaryColor?: string;
  background?: string;
  fontScale?: number;
  showAvatars?: boolean;
  showQr?: boolean;
  animate?: boolean;
  showTitle?: boolean;
  logoText?: string;
}

export interface ChatSession {
  id: number;
  title: string;
  publicCode: string;
  status: ChatStatus | string;
  messagesCount: number;
  screen: ChatScreenState;
  guestUrl: string;
  welcomeMessage?: string | null;
  moderation: 'manual' | 'off' | string;
  allowQuestions?: boolean;
  maxMessageLength: number;
  theme?: ChatTheme;
}

export interface ChatAttachment {
  id: number;
  url: string;
  available?: boolean;
}

export interface ChatMessage {
  id: number;
  status: 'pending' | 'approved' | 'rejected' | string;
  isPublic: boolean;
  type?: string;
  body?: string;
  attachments?: ChatAttachment[];
  participant?: { name?: string };
  participantName?: string;
  createdAt: string;
}

export interface ChatParticipant {
  id: number;
  name: string;
  bannedAt: string | null;
  bannedReason: string | null;
  messageCount: number;
}

/** Every JSON answer the pages read carries its record or list under `data`. */
export interface DataReply<T> {
  data: T;
}

/** The state a page holds before the service has told it anything. */
export const initialScreenState = (): ChatScreenState => ({ mode: 'welcome_qr', revision: 0, payload: null });
