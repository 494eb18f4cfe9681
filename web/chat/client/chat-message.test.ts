import { describe, expect, test } from 'vitest';
import { chatMessagesOf, readChatMessage } from './chat-message';

const base = { id: 4, status: 'approved', isPublic: true, body: 'Горько!', createdAt: '2026-01-01T00:00:00Z' };

describe('readChatMessage', () => {
  test.each<[string, unknown]>([
    ['null', null],
    ['a list', [base]],
    ['a text id', { ...base, id: '4' }],
    ['a fractional id', { ...base, id: 4.5 }],
    ['an id past the safe range', { ...base, id: 2 ** 60 }],
  ])('%s is no message', (_, value) => {
    expect(readChatMessage(value)).toBeNull();
  });

  // A card or a bubble without its text or its author's name would show «Гость» alone.
  test.each<[string, Record<string, unknown>]>([
    ['a body that is a number', { body: 5 }],
    ['a body that is a record', { body: { text: 'x' } }],
    ['a body that is a list', { body: ['x'] }],
    ['a body that is a flag', { body: true }],
    ['a name that is a number', { participantName: 7 }],
    ['a name that is a flag', { participantName: false }],
    ['a participant whose name is a record', { participant: { name: {} } }],
    ['a participant whose name is a list', { participant: { name: ['Аня'] } }],
    ['a participant that is text', { participant: 'Аня' }],
    ['a participant that is a list', { participant: [{ name: 'Аня' }] }],
  ])('a message with %s is left out and named', (_, fields) => {
    const faults: string[] = [];
    expect(readChatMessage({ ...base, ...fields }, faults)).toBeNull();
    expect(faults).toEqual([Object.keys(fields)[0]]);
  });

  test.each<[string, Record<string, unknown>]>([
    ['no body', { body: undefined }],
    ['a body of null', { body: null }],
    ['an empty body', { body: '' }],
    ['no author', { participant: undefined, participantName: undefined }],
    ['an author without a name', { participant: {}, participantName: null }],
  ])('a message with %s is kept: a photo alone, by a guest', (_, fields) => {
    const faults: string[] = [];
    expect(readChatMessage({ ...base, ...fields }, faults)).not.toBeNull();
    expect(faults).toEqual([]);
  });

  test.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['a status that is a number', { status: 1 }, { status: '' }],
    ['isPublic as text', { isPublic: 'true' }, { isPublic: false }],
    ['a time that is a number', { createdAt: 9 }, { createdAt: '' }],
    ['attachments that are text', { attachments: 'photo' }, { attachments: undefined }],
    [
      'attachments with holes',
      {
        attachments: [
          null,
          { id: 'x', url: '/a' },
          { id: 2, url: 5, available: 'no' },
          { id: 3, url: '/p.jpg', available: false },
        ],
      },
      {
        attachments: [
          { id: 2, url: '' },
          { id: 3, url: '/p.jpg', available: false },
        ],
      },
    ],
  ])('%s is held to its type and named', (_, fields, expected) => {
    const faults: string[] = [];
    expect(readChatMessage({ ...base, ...fields }, faults)).toMatchObject({ ...base, ...expected });
    expect(faults).toEqual([Object.keys(fields)[0]]);
  });

  test('fields the pages do not draw pass through', () => {
    expect(readChatMessage({ ...base, highlightedAt: 'x', participant: { name: 'Аня' } })).toMatchObject({
      highlightedAt: 'x',
      participant: { name: 'Аня' },
    });
  });
});

test('chatMessagesOf keeps the messages of a list and nothing of anything else', () => {
  expect(chatMessagesOf([null, base, { ...base, id: '5' }, 'x']).map((m) => m.id)).toEqual([4]);
  expect(chatMessagesOf({ data: [base] })).toEqual([]);
});
