import type { ChatMessage } from '../client/chat-records';
import { shortTime } from '../export/export-names';
import { avatarBackground, codeSum, initialOf } from '../screen/screen-look';

const STATUS_LABEL: Record<string, string> = {
  draft: 'Черновик',
  live: 'В эфире',
  paused: 'Пауза',
  finished: 'Завершён',
  archived: 'Архив',
};

const MODE_LABEL: Record<string, string> = {
  welcome_qr: 'QR / приглашение',
  wall: 'Лента сообщений',
  highlighted_message: 'Выделенное сообщение',
  waiting: 'Ожидание',
  closed: 'Приём завершён',
  fallback: 'Заставка (нет сети)',
};

export type MessageFilter = 'pending' | 'approved' | 'rejected';

export const FILTERS: readonly { id: MessageFilter; label: string }[] = [
  { id: 'pending', label: 'Ожидают' },
  { id: 'approved', label: 'Опубликованные' },
  { id: 'rejected', label: 'Отклонённые' },
];

export type ConnectionView = 'offline' | 'reconnecting' | 'online';

export const CONNECTION_BADGE: Record<ConnectionView, string> = {
  online: 'на связи',
  reconnecting: 'переподключение',
  offline: 'офлайн',
};
export const CONNECTION_CHIP: Record<ConnectionView, string> = {
  online: 'На связи',
  reconnecting: 'Переподключение',
  offline: 'Офлайн',
};
export const CONNECTION_LINE: Record<ConnectionView, string> = {
  online: '● Реалтайм активен',
  reconnecting: '● Переподключение…',
  offline: '● Офлайн (REST-фолбэк)',
};

/** An unlisted status shows its own text. */
export const statusLabel = (status: string): string => STATUS_LABEL[status] ?? status;

export const screenModeLabel = (mode: string): string => MODE_LABEL[mode] ?? 'Экран чата';

/** The chat list's square avatar: its colour follows the title, so a chat keeps it. */
export function chatAvatar(title: string): { letter: string; background: string } {
  return { letter: [...title][0] ?? '', background: `hsl(${codeSum(title) % 360} 60% 45%)` };
}

/** A person's round avatar: the first letter of the name on a gradient that follows the name. */
export function personAvatar(name: string | undefined): { letter: string; background: string } {
  const trimmed = (name ?? '').trim() || 'Г';
  return { letter: initialOf(trimmed), background: avatarBackground(trimmed) };
}

export const authorOf = (message: ChatMessage): string =>
  message.participant?.name?.trim() || message.participantName?.trim() || 'Гость';

/** Hours and minutes of a message; empty when the service sent no readable time. */
export function messageTime(createdAt: unknown): string {
  if (typeof createdAt !== 'string') return '';
  const at = new Date(createdAt);
  return Number.isNaN(at.getTime()) ? '' : shortTime(at);
}
