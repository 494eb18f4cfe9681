import { describe, expect, test } from 'vitest';
import { selectionAfterRemoval } from './selection';

describe('the selection after a removal', () => {
  test.each([
    [2, 2, -1],
    [2, 0, 1],
    [2, 4, 2],
    [-1, 0, -1],
  ])('selected %i, removed %i: %i', (selected, removed, after) => {
    expect(selectionAfterRemoval(selected, removed)).toBe(after);
  });
});
