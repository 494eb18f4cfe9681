import type { ChatMessage } from '../client/chat-records';

export const HELD_LIMIT = 50;
export const WALL_LIMIT = 30;

/**
 * The messages a chat screen holds, given some more: the highest ids, in id order. A message held
 * already keeps its copy; once full, a message below the lowest held is dropped, so a full poll's
 * re-delivery of old messages never puts them back. Nothing new gives the very list held.
 */
export function holdMessages(
  held: readonly ChatMessage[],
  incoming: readonly ChatMessage[],
  limit = HELD_LIMIT,
): ChatMessage[] {
  const known = new Set(held.map((m) => m.id));
  const lowest = held.length >= limit ? held[0]!.id : -Infinity;
  const fresh: ChatMessage[] = [];
  for (const message of incoming) {
    if (typeof message?.id !== 'number' || message.id <= lowest || known.has(message.id)) continue;
    known.add(message.id);
    fresh.push(message);
  }
  if (fresh.length === 0) return held as ChatMessage[];
  const all = held.concat(fresh).sort((a, b) => a.id - b.id);
  return all.length > limit ? all.slice(all.length - limit) : all;
}

export const isOnWall = (m: ChatMessage) => m.status === 'approved' && m.isPublic === true;

/** The wall: the newest published messages, oldest at the top. */
export const wallOf = (held: readonly ChatMessage[]) => held.filter(isOnWall).slice(-WALL_LIMIT);
