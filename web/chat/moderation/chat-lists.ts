import type { ChatMessage, ChatSession } from '../client/chat-records';

export const byIdHighestFirst = (messages: readonly ChatMessage[]) => [...messages].sort((a, b) => b.id - a.id);
export const highestId = (messages: readonly ChatMessage[]) => messages.reduce((top, m) => Math.max(top, m.id), 0);
export const listOf = <T>(answer: { data?: unknown } | null | undefined): T[] =>
  Array.isArray(answer?.data) ? (answer.data as T[]) : [];
/** Records without a numeric id cannot be sorted, acted on or told apart: they are left out. */
// A list from the service may hold anything: a null or a text in it is no record.
export const withIds = <T extends { id: unknown }>(items: T[]): T[] =>
  items.filter(
    (item) => typeof item === 'object' && item !== null && typeof item.id === 'number' && Number.isSafeInteger(item.id),
  );

/** Puts messages in the list in place of their older copies, or as new ones; highest id first. */
export function upsertMessages(messages: readonly ChatMessage[], incoming: readonly ChatMessage[]): ChatMessage[] {
  const byId = new Map(messages.map((m) => [m.id, m]));
  for (const message of incoming) byId.set(message.id, message);
  return byIdHighestFirst([...byId.values()]);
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
