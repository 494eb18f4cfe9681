import { readRecordList, type Faults } from '../../core/api/field-faults';
import { readChatMessage } from './chat-message';
import type { ChatParticipant, ChatSession } from './chat-records';

type Fields = Record<string, unknown>;
type Check = (value: unknown) => boolean;

const isFields = (value: unknown): value is Fields =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const isId: Check = (value) => typeof value === 'number' && Number.isSafeInteger(value);
const isText: Check = (value) => typeof value === 'string';
const isNumber: Check = (value) => typeof value === 'number' && Number.isFinite(value);
const isTextOrNull: Check = (value) => value === null || isText(value);
const isScreen: Check = (value) =>
  isFields(value) &&
  isText(value.mode) &&
  isNumber(value.revision) &&
  (value.payload === null || isFields(value.payload));

/**
 * A record held to its fields' types: a `required` field of another type (or missing) leaves no
 * record; any other field of the wrong type is left out. Either way its name goes into `faults`.
 * Fields the table does not name pass through as they came.
 */
function heldRecord(
  value: unknown,
  required: Record<string, Check>,
  optional: Record<string, Check>,
  faults: Faults,
): Fields | null {
  if (!isFields(value)) {
    faults.push('запись');
    return null;
  }
  const wrongRequired = Object.entries(required).filter(([name, check]) => !check(value[name]));
  faults.push(...wrongRequired.map(([name]) => name));
  const held: Fields = { ...value };
  for (const [name, check] of Object.entries(optional)) {
    if (value[name] === undefined || check(value[name])) continue;
    faults.push(name);
    delete held[name];
  }
  return wrongRequired.length > 0 ? null : held;
}

/** A chat as the service sent it; without an id, title, public code or status it is none. */
export function readChatSession(value: unknown, faults: Faults = []): ChatSession | null {
  return heldRecord(
    value,
    { id: isId, title: isText, publicCode: isText, status: isText },
    {
      messagesCount: isNumber,
      screen: isScreen,
      guestUrl: isText,
      welcomeMessage: isTextOrNull,
      moderation: isText,
      maxMessageLength: isNumber,
      theme: isFields,
    },
    faults,
  ) as ChatSession | null;
}

/** A guest of a chat; without an id or a name it is none. */
export function readChatParticipant(value: unknown, faults: Faults = []): ChatParticipant | null {
  return heldRecord(
    value,
    { id: isId, name: isText },
    { bannedAt: isTextOrNull, bannedReason: isTextOrNull, messageCount: isNumber },
    faults,
  ) as ChatParticipant | null;
}

/** The chats, messages and guests of list answers that read, and an entry for each left out. */
export const readChats = (list: unknown) =>
  readRecordList(list, readChatSession, (chat, place) => (chat ? `чат «${chat.title}»` : `чат №${place} не показан`));
export const readChatMessages = (list: unknown) =>
  readRecordList(list, readChatMessage, (message, place, value) => {
    if (message) return `сообщение ${message.id}`;
    const id = isFields(value) && isId(value.id) ? value.id : null;
    return id === null ? `сообщение №${place} не показано` : `сообщение ${id} не показано`;
  });
export const readParticipants = (list: unknown) =>
  readRecordList(list, readChatParticipant, (person, place) =>
    person ? `участник «${person.name}»` : `участник №${place} не показан`,
  );
