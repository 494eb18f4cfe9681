import { describe, expect, test } from 'vitest';
import type { ChatMessage } from '../client/chat-records';
import { holdMessages, wallOf } from './held-messages';

const m = (id: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  status: 'approved',
  isPublic: true,
  body: `m${id}`,
  createdAt: '',
  ...extra,
});
const ids = (list: ChatMessage[]) => list.map((x) => x.id);
const holdAll = (incoming: number[], limit?: number, start: ChatMessage[] = []) =>
  incoming.reduce((held, id) => holdMessages(held, [m(id)], limit), start);
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

describe('the held list', () => {
  test.each<[string, number[], number, number[]]>([
    ['kept in id order whatever the arrival order', [5, 3, 9, 4], 50, [3, 4, 5, 9]],
    ['a message delivered twice is held once', [5, 5, 6, 5], 50, [5, 6]],
    ['past the limit the lowest ids go', [1, 2, 3, 4, 5], 3, [3, 4, 5]],
    ['once full, an older message is not taken back', [10, 11, 12, 2], 3, [10, 11, 12]],
    ['once full, a late message inside the range still joins', [10, 12, 13, 11], 3, [11, 12, 13]],
  ])('%s, one by one or all at once', (_, incoming, limit, expected) => {
    expect(ids(holdAll(incoming, limit))).toEqual(expected);
    expect(
      ids(
        holdMessages(
          [],
          incoming.map((id) => m(id)),
          limit,
        ),
      ),
    ).toEqual(expected);
  });

  test('a message held keeps its copy; a batch repeating one holds its first', () => {
    const held = holdMessages([m(5, { body: 'held' })], [m(5, { body: 'again' }), m(6, { body: 'first' }), m(6)]);
    expect(held.map((x) => x.body)).toEqual(['held', 'first']);
  });

  test('a full poll re-delivering the whole feed of 80 never shows the old ones again', () => {
    const held = holdAll(range(1, 80));
    expect(ids(held)).toEqual(range(31, 80));
    expect(holdAll(range(1, 80), undefined, held)).toBe(held);
    expect(
      holdMessages(
        held,
        range(1, 80).map((id) => m(id)),
      ),
    ).toBe(held);
  });

  test('a message without an id is not held', () => {
    expect(holdMessages([m(1)], [{ status: 'approved' } as ChatMessage])).toHaveLength(1);
  });
});

describe('the wall', () => {
  test('shows the newest 30 published messages, oldest at the top', () => {
    const held = [
      ...holdAll(range(1, 40)),
      m(41, { status: 'rejected' }),
      m(42, { isPublic: false }),
      m(43, { status: 'pending' }),
    ];
    expect(ids(wallOf(held))).toEqual(range(11, 40));
  });
});
