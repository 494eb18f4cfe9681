import { describe, expect, test } from 'vitest';
import { fieldFaultsText } from '../../core/api/field-faults';
import { readChatMessages, readChats, readChatSession, readParticipants } from './chat-session';

const chat = {
  id: 5,
  title: 'Свадьба',
  publicCode: 'AB12',
  status: 'live',
  messagesCount: 3,
  screen: { mode: 'wall', revision: 2, payload: null },
  guestUrl: 'https://chat.example/c/AB12',
  welcomeMessage: null,
  moderation: 'manual',
  maxMessageLength: 500,
  theme: { primaryColor: '#7a6bff' },
  extra: 'kept',
};

describe('readChatSession', () => {
  test.each<[string, unknown, string[]]>([
    ['a text', 'chat', ['запись']],
    ['a title that is a number', { ...chat, title: 7 }, ['title']],
    [
      'no public code and a status that is a record',
      { ...chat, publicCode: undefined, status: {} },
      ['publicCode', 'status'],
    ],
    ['an id in text', { ...chat, id: '5' }, ['id']],
  ])('%s is no chat, and its faults are named', (_, value, named) => {
    const faults: string[] = [];
    expect(readChatSession(value, faults)).toBeNull();
    expect(faults).toEqual(named);
  });

  test('mistyped optional fields are left out and named; the rest passes as it came', () => {
    const faults: string[] = [];
    const read = readChatSession(
      { ...chat, messagesCount: '3', screen: { mode: 'wall' }, guestUrl: 5, welcomeMessage: 1, theme: 'dark' },
      faults,
    );
    expect(faults).toEqual(['messagesCount', 'screen', 'guestUrl', 'welcomeMessage', 'theme']);
    expect(read).toEqual({
      id: 5,
      title: 'Свадьба',
      publicCode: 'AB12',
      status: 'live',
      moderation: 'manual',
      maxMessageLength: 500,
      extra: 'kept',
    });
    expect(readChatSession(chat, faults)).toEqual(chat);
  });
});

describe('list answers', () => {
  test('chats, messages and guests that read are kept and the others named', () => {
    const chats = readChats([chat, { ...chat, id: 6, guestUrl: 1 }, { ...chat, title: null }]);
    expect(chats.records.map((c) => c.id)).toEqual([5, 6]);
    expect(chats.named).toEqual(['чат «Свадьба»: guestUrl', 'чат №3 не показан: title']);

    const messages = readChatMessages([{ id: 1, body: 'Горько!', createdAt: 2 }, { id: 2, body: 2 }, { id: 'x' }]);
    expect(messages.records.map((m) => m.body)).toEqual(['Горько!']);
    expect(messages.named).toEqual([
      'сообщение 1: createdAt',
      'сообщение 2 не показано: body',
      'сообщение №3 не показано: id',
    ]);

    const people = readParticipants([{ id: 1, name: 'Аня', bannedAt: 0 }, { id: 2 }]);
    expect(people.records).toEqual([{ id: 1, name: 'Аня' }]);
    expect(people.named).toEqual(['участник «Аня»: bannedAt', 'участник №2 не показан: name']);
  });

  test('anything that is no list holds nothing and no fault', () => {
    expect(readChats({ data: [chat] })).toEqual({ records: [], named: [] });
  });

  test('the text names five records at most and counts the rest', () => {
    const named = Array.from({ length: 7 }, (_, i) => `чат ${i}: title`);
    expect(fieldFaultsText(named)).toBe(
      'Сервер прислал поля неверного типа, они пропущены — чат 0: title; чат 1: title; чат 2: title; чат 3: title; чат 4: title; и ещё 2',
    );
    expect(fieldFaultsText([])).toBe('');
  });
});
