import { describe, expect, it } from 'vitest';
import { nextEntry, SHUFFLE_DRAWS } from './next-entry';
import type { RepeatMode } from './player-track';

describe('the entry after the current one', () => {
  const sequence = (values: number[]) => {
    let i = 0;
    return () => values[Math.min(i++, values.length - 1)];
  };

  it.each<[string, number, number, boolean, RepeatMode, number | null]>([
    ['empty queue', 0, -1, false, 'all', null],
    ['middle, in order', 3, 0, false, 'off', 1],
    ['last, repeat off ends', 3, 2, false, 'off', null],
    ['last, repeat one ends too', 3, 2, false, 'one', null],
    ['last, repeat all wraps', 3, 2, false, 'all', 0],
    ['no current entry starts at 0', 3, -1, false, 'off', 0],
    ['shuffle, one entry', 1, 0, true, 'off', 0],
    ['shuffle at the last entry, repeat off, goes on', 3, 2, true, 'off', 1],
    ['shuffle, repeat one', 3, 2, true, 'one', 1],
    ['shuffle, repeat all', 3, 2, true, 'all', 1],
  ])('%s', (_, length, currentIndex, shuffle, repeat, expected) => {
    expect(nextEntry({ length, currentIndex, shuffle, repeat, random: () => 0.5 })).toBe(expected);
  });

  it('shuffle draws again while it hits the current entry, and its last draw stands', () => {
    // 0.5 of 4 entries is entry 2, the current one; 0.9 is entry 3.
    expect(
      nextEntry({ length: 4, currentIndex: 2, shuffle: true, repeat: 'off', random: sequence([0.5, 0.5, 0.9]) }),
    ).toBe(3);
    let draws = 0;
    const stuck = () => {
      draws += 1;
      return 0.5;
    };
    expect(nextEntry({ length: 4, currentIndex: 2, shuffle: true, repeat: 'off', random: stuck })).toBe(2);
    expect(draws).toBe(SHUFFLE_DRAWS);
  });

  it('a random number of exactly 1 still lands inside the queue', () => {
    expect(nextEntry({ length: 3, currentIndex: 0, shuffle: true, repeat: 'off', random: () => 1 })).toBe(2);
  });
});
