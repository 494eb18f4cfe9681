import { expect, test } from 'vitest';
import { rowWindow } from './row-window';

// Ten rows of 100 px, but the fourth of 300.
const heightOf = (i: number) => (i === 3 ? 300 : 100);

test.each<[string, number, number, number, [number, number, number, number]]>([
  ['the top of the list', 0, 250, 0, [0, 3, 0, 900]],
  ['a view inside the tall row', 350, 100, 0, [3, 4, 300, 600]],
  ['a view meeting a row by one pixel', 599, 2, 0, [3, 5, 300, 500]],
  ['a view ending where a row starts draws it not', 0, 300, 0, [0, 3, 0, 900]],
  ['overscan widens the window both ways', 650, 100, 100, [3, 7, 300, 300]],
  ['overscan above the top stops at the first row', 0, 100, 500, [0, 4, 0, 600]],
  ['a view past the end draws nothing', 2000, 300, 0, [10, 10, 1200, 0]],
])('%s', (_, top, height, overscan, [start, end, before, after]) =>
  expect(rowWindow({ count: 10, heightOf, top, height, overscan })).toEqual({ start, end, before, after }),
);

test('an empty list', () =>
  expect(rowWindow({ count: 0, heightOf, top: 0, height: 500, overscan: 100 })).toEqual({
    start: 0,
    end: 0,
    before: 0,
    after: 0,
  }));
