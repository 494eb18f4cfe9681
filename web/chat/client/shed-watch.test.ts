import { describe, expect, test } from 'vitest';
import { ShedWatch } from './shed-watch';

/** `count` pushes spread evenly from `from` over `ms`; answers whether any of them said to stop. */
const push = (watch: ShedWatch, count: number, from = 0, ms = 999) =>
  Array.from({ length: count }, (_, i) => watch.pushed(from + (i * ms) / count)).some(Boolean);

describe('ShedWatch', () => {
  test.each<[string, number, number, boolean]>([
    ['as many as allowed within a second', 10, 999, false],
    ['one more than allowed within a second', 11, 999, true],
    ['one more than allowed, over a little more than a second', 11, 1100, false],
  ])('%s', (_, count, ms, stops) => {
    expect(push(new ShedWatch(10), count, 0, ms)).toBe(stops);
  });

  test('says stop once, however many follow', () => {
    const watch = new ShedWatch(10);
    expect(push(watch, 11)).toBe(true);
    expect(push(watch, 100, 1000)).toBe(false);
    expect(watch.shedding).toBe(true);
  });

  test.each<[string, Array<[number, boolean, number]>, boolean[]]>([
    // The first poll after the stop only marks the start of a stretch.
    [
      'a quiet stretch between two polls',
      [
        [500, false, 2000],
        [5, false, 7000],
      ],
      [false, true],
    ],
    [
      'a stretch as busy as the limit',
      [
        [0, false, 2000],
        [50, false, 7000],
      ],
      [false, false],
    ],
    [
      'an answer cut short by its limit',
      [
        [0, false, 2000],
        [3, true, 7000],
      ],
      [false, false],
    ],
    // A poll asked before the stop tells nothing of the time since.
    [
      'a stretch begun before the stop',
      [
        [0, false, 500],
        [0, false, 5500],
      ],
      [false, false],
    ],
  ])('%s', (_, polls, again) => {
    const watch = new ShedWatch(10);
    push(watch, 11, 0, 900);
    expect(polls.map(([fresh, cut, at]) => watch.polled(fresh, cut, at))).toEqual(again);
  });

  test('listening again, it counts afresh', () => {
    const watch = new ShedWatch(10);
    push(watch, 11);
    watch.polled(0, false, 2000);
    expect(watch.polled(0, false, 7000)).toBe(true);
    expect([watch.shedding, push(watch, 10, 7000)]).toEqual([false, false]);
    expect(push(watch, 1, 7500)).toBe(true);
  });

  test('a poll while listening says nothing', () => {
    expect(new ShedWatch(10).polled(0, false, 5000)).toBe(false);
  });
});
