import type { ChatMessage, ChatSession } from '../client/chat-records';

/** The panel holds the newest this many of a chat's messages, and asks the service for no more. */
export const HELD_MESSAGES = 5000;

const byIdHighestFirst = (messages: readonly ChatMessage[]) => [...messages].sort((a, b) => b.id - a.id);
export const highestId = (messages: readonly ChatMessage[]) => messages.reduce((top, m) => Math.max(top, m.id), 0);
/**
 * Puts messages in a list (highest id first) in place of their older copies, or as new ones, and
 * keeps the `limit` highest ids; says whether it left any out. A frame's few arrivals go into
 * thousands held without sorting those again.
 */
export function upsertMessages(
  held: readonly ChatMessage[],
  incoming: readonly ChatMessage[],
  limit = HELD_MESSAGES,
): { list: ChatMessage[]; cut: boolean } {
  const added = byIdHighestFirst(incoming);
  // The common case: every arrival is newer than all held, and no two share an id.
  if (
    (held.length === 0 || (added.length > 0 && added.at(-1)!.id > held[0]!.id)) &&
    new Set(added.map((m) => m.id)).size === added.length
  ) {
    const list = added.length >= limit ? added.slice(0, limit) : added.concat(held.slice(0, limit - added.length));
    return { list, cut: added.length + held.length > limit };
  }
  const newer = new Map(incoming.map((m) => [m.id, m]));
  const kept = held.map((m) => {
    const copy = newer.get(m.id);
    if (copy === undefined) return m;
    newer.delete(m.id);
    return copy;
  });
  const fresh = byIdHighestFirst([...newer.values()]);
  const list: ChatMessage[] = [];
  let k = 0;
  let a = 0;
  while (list.length < limit && (k < kept.length || a < fresh.length)) {
    if (a === fresh.length || (k < kept.length && kept[k]!.id > fresh[a]!.id)) list.push(kept[k++]!);
    else list.push(fresh[a++]!);
  }
  return { list, cut: k < kept.length || a < fresh.length };
}

/** The chats whose title or public code holds the search text, ignoring case. */
export function visibleChats(chats: readonly ChatSession[], search: string): ChatSession[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return [...chats];
  return chats.filter(
    (c) =>
      String(c.title ?? '')
        .toLowerCase()
        .includes(needle) ||
      String(c.publicCode ?? '')
        .toLowerCase()
        .includes(needle),
  );
}
