import { expect, test, describe } from 'vitest';
import type { ChatMessage } from '../client/chat-records';
import { upsertMessages, visibleChats } from './chat-lists';
import { message, session } from './testing/fake-chat-panel';

describe('lists', () => {
  const chats = [
    session(1, { title: 'Свадьба Ани', publicCode: 'XY12' }),
    session(2, { title: 'Корпоратив', publicCode: 'ab34' }),
  ];
  test.each<[string, number[]]>([
    ['', [1, 2]],
    ['   ', [1, 2]],
    ['свадьба', [1]],
    [' AB3 ', [2]],
    ['xy', [1]],
    ['нет', []],
  ])('the search %j shows chats %j', (search, ids) => {
    expect(visibleChats(chats, search).map((c) => c.id)).toEqual(ids);
  });

  test('pushed messages with known ids replace their copies; the order stays highest id first', () => {
    const list: ChatMessage[] = [message(9), message(4)];
    expect(upsertMessages(list, [message(7), message(12)]).map((m) => m.id)).toEqual([12, 9, 7, 4]);
    expect(upsertMessages(list, [message(4, 'approved'), message(4, 'rejected')]).map((m) => [m.id, m.status])).toEqual(
      [
        [9, 'pending'],
        [4, 'rejected'],
      ],
    );
  });
});
