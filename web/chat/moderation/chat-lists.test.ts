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
    const ids = (held: ChatMessage[], incoming: ChatMessage[], limit?: number) => {
      const { list: merged, cut } = upsertMessages(held, incoming, limit);
      return [merged.map((m) => m.id), cut];
    };
    expect(ids(list, [message(7), message(12), message(1)])).toEqual([[12, 9, 7, 4, 1], false]);
    expect(
      upsertMessages(list, [message(4, 'approved'), message(4, 'rejected')]).list.map((m) => [m.id, m.status]),
    ).toEqual([
      [9, 'pending'],
      [4, 'rejected'],
    ]);
    expect(ids([], [message(3), message(8), message(5)])).toEqual([[8, 5, 3], false]);
  });

  test.each<[string, number[], number[], [number[], boolean]]>([
    ['new ones push the lowest out', [9, 4], [12, 7], [[12, 9, 7], true]],
    ['one older than all held is left out', [9, 7, 4], [2], [[9, 7, 4], true]],
    ['a copy of one held takes its place and cuts nothing', [9, 7, 4], [7], [[9, 7, 4], false]],
    ['a list longer than the limit keeps its highest', [], [1, 6, 3, 8], [[8, 6, 3], true]],
    ['two copies of a new one make one', [4], [9, 9], [[9, 4], false]],
    ['no arrivals keep the list', [9, 4], [], [[9, 4], false]],
  ])('at a limit of 3, %s', (_, held, incoming, expected) => {
    const { list, cut } = upsertMessages(
      held.map((id) => message(id)),
      incoming.map((id) => message(id)),
      3,
    );
    expect([list.map((m) => m.id), cut]).toEqual(expected);
  });
});
