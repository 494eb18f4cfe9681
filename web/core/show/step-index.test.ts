import { describe, expect, test } from 'vitest';
import { indexAfterMove } from './step-index';

describe('an index follows its block through a move', () => {
  // Five blocks; [index, from, to, after].
  test.each([
    [2, 2, 4, 4],
    [2, 0, 3, 1],
    [2, 0, 1, 2],
    [2, 3, 0, 3],
    [2, 3, 4, 2],
    [4, 4, 0, 0],
    [0, 2, 0, 1],
    [-1, 0, 3, -1],
    [3, 1, 1, 3],
  ])('index %i, moved %i → %i: %i', (index, from, to, after) => {
    expect(indexAfterMove(index, from, to)).toBe(after);
  });
});
