import type { ChatMessage } from '../client/chat-records';

export const HELD_LIMIT = 50;
export const WALL_LIMIT = 30;

/**
 * The messages a chat screen holds: the highest ids, in id order. Once full, a message below the
 * lowest it holds is dropped, so a full poll's re-delivery of old messages never puts them back.
 */
export function holdMessage(held: readonly ChatMessage[], message: ChatMessage, limit = HELD_LIMIT): ChatMessage[] {
  if (typeof message?.id !== 'number' || held.some((m) => m.id === message.id)) return held as ChatMessage[];
  if (held.length >= limit && message.id < held[0]!.id) return held as ChatMessage[];
  const next = [...held];
  const at = next.findIndex((m) => m.id > message.id);
  next.splice(at === -1 ? next.length : at, 0, message);
  return next.length > limit ? next.slice(next.length - limit) : next;
}

export const isOnWall = (m: ChatMessage) => m.status === 'approved' && m.isPublic === true;

/** The wall: the newest published messages, oldest at the top. */
export const wallOf = (held: readonly ChatMessage[]) => held.filter(isOnWall).slice(-WALL_LIMIT);
