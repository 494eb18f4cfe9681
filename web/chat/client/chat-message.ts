import type { ChatAttachment, ChatMessage } from './chat-records';

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const textOr = <T>(value: unknown, fallback: T): string | T => (typeof value === 'string' ? value : fallback);
const isId = (value: unknown): value is number => typeof value === 'number' && Number.isSafeInteger(value);

function readAttachment(value: unknown): ChatAttachment | null {
  if (!isFields(value) || !isId(value.id)) return null;
  const attachment: ChatAttachment = { id: value.id, url: textOr(value.url, '') };
  if (typeof value.available === 'boolean') attachment.available = value.available;
  return attachment;
}

/**
 * A message as the service sent it, with every field the pages draw held to its type: the screens
 * call text methods on bodies and names, so a number or a record there would break the whole wall.
 * Fields the pages do not draw pass through as they came; a message without a whole-number id is none.
 */
export function readChatMessage(value: unknown): ChatMessage | null {
  if (!isFields(value) || !isId(value.id)) return null;
  const participantName = isFields(value.participant) ? textOr(value.participant.name, undefined) : undefined;
  return {
    ...value,
    id: value.id,
    status: textOr(value.status, ''),
    isPublic: value.isPublic === true,
    type: textOr(value.type, undefined),
    body: textOr(value.body, undefined),
    attachments: Array.isArray(value.attachments)
      ? value.attachments.map(readAttachment).filter((a): a is ChatAttachment => a !== null)
      : undefined,
    participant: participantName === undefined ? undefined : { name: participantName },
    participantName: textOr(value.participantName, undefined),
    createdAt: textOr(value.createdAt, ''),
  };
}

/** The messages of a list answer that are messages; anything that is no list is none. */
export const chatMessagesOf = (list: unknown): ChatMessage[] =>
  Array.isArray(list) ? list.map(readChatMessage).filter((m): m is ChatMessage => m !== null) : [];
