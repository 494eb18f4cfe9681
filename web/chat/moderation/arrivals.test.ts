import { expect, test } from 'vitest';
import { Arrivals } from './arrivals';
import { message } from './testing/fake-chat-panel';

test('the latest copy of each message waits, in the order of the latest arrivals; a frame is asked for once', () => {
  const arrivals = new Arrivals(10);
  expect([arrivals.add(message(5)), arrivals.add(message(3)), arrivals.add(message(5, 'approved'))]).toEqual([
    true,
    false,
    false,
  ]);
  expect(arrivals.take().map((m) => [m.id, m.status])).toEqual([
    [3, 'pending'],
    [5, 'approved'],
  ]);
  expect([arrivals.size, arrivals.add(message(6))]).toEqual([0, true]);
});

test('a list asked for at a mark drops what arrived up to it, and keeps what came later', () => {
  const arrivals = new Arrivals(10);
  arrivals.add(message(1));
  arrivals.add(message(2));
  const mark = arrivals.mark;
  arrivals.add(message(3));
  arrivals.add(message(1, 'approved'));
  arrivals.dropUpTo(mark);
  expect(arrivals.take().map((m) => [m.id, m.status])).toEqual([
    [3, 'pending'],
    [1, 'approved'],
  ]);
});

test('without a frame for long, it keeps no more than twice its limit, the highest ids', () => {
  const arrivals = new Arrivals(3);
  for (const id of [9, 1, 8, 2, 7, 3]) arrivals.add(message(id));
  expect(arrivals.size).toBe(6);
  arrivals.add(message(4));
  expect(arrivals.take().map((m) => m.id)).toEqual([9, 8, 7]);
});
