import type { Faults } from '../../core/api/field-faults';
import type { ChatAttachment, ChatMessage } from './chat-records';

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const isId = (value: unknown): value is number => typeof value === 'number' && Number.isSafeInteger(value);

function readAttachment(value: unknown): ChatAttachment | null {
  if (!isFields(value) || !isId(value.id)) return null;
  const attachment: ChatAttachment = { id: value.id, url: typeof value.url === 'string' ? value.url : '' };
  if (typeof value.available === 'boolean') attachment.available = value.available;
  return attachment;
}

/** A text field that is present and no text, as a name for `faults`; none when it is fine. */
const wrongText = (value: Fields, name: string): string | null => {
  const field = value[name];
  return field === undefined || field === null || typeof field === 'string' ? null : name;
};

/** Names the author's field that is of another type: a `participant` that is no record, or whose name is no text. */
function wrongAuthor(value: Fields): string | null {
  const participant = value.participant;
  if (participant !== undefined && participant !== null && (!isFields(participant) || wrongText(participant, 'name')))
    return 'participant';
  return wrongText(value, 'participantName');
}

/**
 * A message as the service sent it, with every field the pages draw held to its type: the screens
 * call text methods on bodies and names, so a number or a record there would break the whole wall.
 * A message whose text or author's name is of another type is none, since it would show as an empty
 * card or bubble; any other field of another type is left out. Either way the field is named in
 * `faults`. Fields the pages do not draw pass through as they came; a message without a whole-number
 * id is none.
 */
export function readChatMessage(value: unknown, faults: Faults = []): ChatMessage | null {
  if (!isFields(value) || !isId(value.id)) {
    faults.push(isFields(value) ? 'id' : 'запись');
    return null;
  }
  const unreadable = [wrongText(value, 'body'), wrongAuthor(value)].filter((name) => name !== null);
  if (unreadable.length > 0) {
    faults.push(...unreadable);
    return null;
  }
  const text = <T>(name: string, fallback: T): string | T => {
    const field = value[name];
    if (typeof field === 'string') return field;
    if (field !== undefined && field !== null) faults.push(name);
    return fallback;
  };
  const participant = value.participant;
  const participantName = isFields(participant) && typeof participant.name === 'string' ? participant.name : undefined;
  if (value.isPublic !== undefined && typeof value.isPublic !== 'boolean') faults.push('isPublic');
  const listed = Array.isArray(value.attachments) ? (value.attachments as unknown[]) : null;
  const attachments = listed?.map(readAttachment).filter((a): a is ChatAttachment => a !== null);
  const absent = value.attachments === undefined || value.attachments === null;
  if (!absent && (listed === null || attachments?.length !== listed.length)) faults.push('attachments');
  return {
    ...value,
    id: value.id,
    status: text('status', ''),
    isPublic: value.isPublic === true,
    type: text('type', undefined),
    body: text('body', undefined),
    attachments,
    participant: participantName === undefined ? undefined : { name: participantName },
    participantName: text('participantName', undefined),
    createdAt: text('createdAt', ''),
  };
}

/** The messages of a list answer that are messages; anything that is no list is none. */
export const chatMessagesOf = (list: unknown): ChatMessage[] =>
  Array.isArray(list) ? list.map((m) => readChatMessage(m)).filter((m): m is ChatMessage => m !== null) : [];
